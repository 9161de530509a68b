// The sign-in screen as a user reaches and fills it in the journeys: from local use through the
// account menu, then signing up or signing in; each waits until the account badge names the user.
import { button, buttonWith, field, text } from "./user.mjs";

/** From local use to the sign-in screen, through the account menu. */
export async function signInScreen(u) {
  await u.click(buttonWith("本地模式"));
  await u.click(button("登录 / 注册"));
  await u.see(text("登录"));
}

/** On the sign-in screen: a new account, the terms accepted. */
export async function signUp(u, email, password) {
  await u.click(button("没有账号？注册"));
  await u.type(field("邮箱"), email);
  await u.type(field("密码"), password);
  await u.click(`//input[@type="checkbox"]`);
  await u.click(button("创建账号"));
  await u.see(buttonWith(email));
}

/** On the sign-in screen: an account that exists. */
export async function signIn(u, email, password) {
  await u.type(field("邮箱"), email);
  await u.type(field("密码"), password);
  await u.click(button("登录"));
  await u.see(buttonWith(email));
}
