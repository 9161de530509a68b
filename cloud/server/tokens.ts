// Tokens: the public anon key and the users' access tokens are HS256 JWTs signed with the
// instance's secret. A fixed public development key is also accepted for the anon role only,
// by exact comparison (never by signature), so interface builds made before an instance
// existed can reach it. It opens nothing: the anon role reaches no rows.
import { SignJWT, jwtVerify, errors } from "jose";
import { randomUUID } from "node:crypto";

export const DEV_ANON_KEY =
  "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJpc3MiOiJraXRocmEiLCJyZWYiOiJsb2NhbC1kZXZlbG9wbWVudC1vbmx5Iiwicm9sZSI6ImFub24iLCJpYXQiOjE3NjU4MDAwMDAsImV4cCI6MjA4MTE2MDAwMH0.sUzIjqk32KPniSukS6pgAngLLHgqQMGSDRncPTkNvvY";

export const ACCESS_TOKEN_SECONDS = 3600;

const key = (secret: string) => new TextEncoder().encode(secret);

/** The instance's anon key: 208 characters, like a hosted project's. */
export async function signAnonKey(secret: string, ref: string): Promise<string> {
  return new SignJWT({ iss: "kithra", ref, role: "anon" })
    .setProtectedHeader({ alg: "HS256", typ: "JWT" })
    .setIssuedAt(1765800000)
    .setExpirationTime(2081160000)
    .sign(key(secret));
}

export interface AccessClaims {
  sub: string;
  email: string;
  session_id: string;
  role: "authenticated";
  aud: "authenticated";
  exp: number;
  iat: number;
  [k: string]: unknown;
}

export async function signAccessToken(
  secret: string,
  issuer: string,
  user: { id: string; email: string },
  sessionId: string,
  nowSec: number,
): Promise<{ token: string; exp: number }> {
  const exp = nowSec + ACCESS_TOKEN_SECONDS;
  const token = await new SignJWT({
    email: user.email,
    phone: "",
    app_metadata: { provider: "email", providers: ["email"] },
    user_metadata: {},
    role: "authenticated",
    aal: "aal1",
    amr: [{ method: "password", timestamp: nowSec }],
    session_id: sessionId,
    is_anonymous: false,
  })
    .setProtectedHeader({ alg: "HS256", typ: "JWT" })
    .setIssuer(issuer)
    .setSubject(user.id)
    .setAudience("authenticated")
    .setJti(randomUUID())
    .setIssuedAt(nowSec)
    .setExpirationTime(exp)
    .sign(key(secret));
  return { token, exp };
}

export type Caller = { role: "anon" } | { role: "authenticated"; claims: AccessClaims };

export class TokenError extends Error {
  constructor(
    message: string,
    readonly expired = false,
  ) {
    super(message);
  }
}

/** Accepts the instance's anon key, the public development key (when allowed) and access tokens. */
export class TokenVerifier {
  constructor(
    private secret: string,
    private anonKey: string,
    private allowDevKey: boolean,
  ) {}

  isApiKey(value: string | undefined | null): boolean {
    return !!value && (value === this.anonKey || (this.allowDevKey && value === DEV_ANON_KEY));
  }

  async verify(token: string): Promise<Caller> {
    if (this.isApiKey(token)) return { role: "anon" };
    try {
      const { payload } = await jwtVerify(token, key(this.secret), {
        algorithms: ["HS256"],
        audience: "authenticated",
      });
      if (
        payload.role !== "authenticated" ||
        typeof payload.sub !== "string" ||
        typeof payload.session_id !== "string"
      ) {
        throw new TokenError("invalid JWT");
      }
      return { role: "authenticated", claims: payload as unknown as AccessClaims };
    } catch (e) {
      if (e instanceof TokenError) throw e;
      if (e instanceof errors.JWTExpired) throw new TokenError("JWT expired", true);
      throw new TokenError("invalid JWT");
    }
  }
}
