import { describe, expect, test } from "vitest";

import { loginErrorText, passwordAccepted } from "./loginRules";

describe("password rule", () => {
  test.each([
    ["Abcdef!1", true],
    ["Abcdef!", false], // 7 units
    ["abcdef!1", false], // no capital
    ["ABCDEF!1", false], // no small letter
    ["Abcdefg1", false], // no symbol
    ["Abcdefgh 1", true], // a space is a symbol
    ["Abcdefg中", true], // so is a Chinese character
    ["Ábcdefg!", false], // Á is not an ASCII capital
  ])("%j → %s", (password, ok) => expect(passwordAccepted(password)).toBe(ok));
});

describe("loginErrorText", () => {
  test.each([
    [{ code: "invalid_credentials", message: "Email rate limit exceeded" }, { key: "login.err.invalid" }],
    [{ message: "Invalid login credentials" }, { key: "login.err.invalid" }],
    [{ code: "email_not_confirmed" }, { key: "login.err.unconfirmed" }],
    [{ message: "Email not confirmed" }, { key: "login.err.unconfirmed" }],
    [{ code: "over_email_send_rate_limit", message: "x" }, { key: "login.err.rate" }],
    [{ message: "Rate limit reached" }, { key: "login.err.rate" }],
    [{ code: "otp_expired" }, { key: "login.err.otp" }],
    [
      { code: "same_password", message: "New password should be different from the old password." },
      { key: "login.err.samePassword" },
    ],
    [{ message: "Token has expired or is invalid" }, { key: "login.err.otp" }],
    [{ message: "TypeError: Failed to fetch" }, { key: "login.err.network" }],
    [{ message: "Network request failed" }, { key: "login.err.network" }],
    // The time limit's own failure matches no rule and shows as it is.
    [{ code: "network", message: "timeout" }, { text: "timeout" }],
    [{ message: "Something Odd" }, { text: "Something Odd" }],
    [{}, { key: "login.err.unknown" }],
    [null, { key: "login.err.unknown" }],
    ["plain text", { text: "plain text" }],
  ])("%j", (failure, shown) => expect(loginErrorText(failure)).toEqual(shown));
});
