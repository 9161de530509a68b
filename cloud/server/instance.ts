// The instance folder: the cluster and the secrets of one backend instance, made at first start
// and never committed or built in.
import { existsSync, mkdirSync, readFileSync, writeFileSync, chmodSync } from "node:fs";
import { randomBytes } from "node:crypto";
import { join } from "node:path";
import { signAnonKey } from "./tokens.ts";

export interface InstanceSecrets {
  /** HS256 key for every token this instance issues. */
  jwtSecret: string;
  /** Password of the cluster's superuser (bootstrap, auth tables, change feed). */
  pgPassword: string;
  /** Password of the "authenticator" login role that runs the REST queries. */
  authenticatorPassword: string;
  /** This instance's own public key (role anon), signed with jwtSecret. */
  anonKey: string;
}

export async function openInstance(dir: string): Promise<InstanceSecrets> {
  // Traversable by the postgres user (the cluster lives below), not listable by others.
  mkdirSync(dir, { recursive: true, mode: 0o711 });
  chmodSync(dir, 0o711);
  const file = join(dir, "instance.json");
  if (existsSync(file)) return JSON.parse(readFileSync(file, "utf8")) as InstanceSecrets;
  const jwtSecret = randomBytes(48).toString("base64url");
  const secrets: InstanceSecrets = {
    jwtSecret,
    pgPassword: randomBytes(24).toString("base64url"),
    authenticatorPassword: randomBytes(24).toString("base64url"),
    anonKey: await signAnonKey(jwtSecret, randomBytes(11).toString("hex")),
  };
  writeFileSync(file, JSON.stringify(secrets, null, 2) + "\n", { mode: 0o600 });
  return secrets;
}

/** The secrets of a server on its owner's database, generated at first start. */
export type ServiceSecrets = Omit<InstanceSecrets, "pgPassword">;

/**
 * `dir` (the service's state folder, outside any source tree) keeps secrets.json, readable by the
 * service's user only. The signing secret may also come from the settings (jwtSecret).
 */
export async function openServiceSecrets(dir: string): Promise<ServiceSecrets> {
  mkdirSync(dir, { recursive: true, mode: 0o700 });
  const file = join(dir, "secrets.json");
  if (existsSync(file)) {
    chmodSync(file, 0o600);
    return JSON.parse(readFileSync(file, "utf8")) as ServiceSecrets;
  }
  const jwtSecret = randomBytes(48).toString("base64url");
  const secrets: ServiceSecrets = {
    jwtSecret,
    authenticatorPassword: randomBytes(24).toString("base64url"),
    anonKey: await signAnonKey(jwtSecret, randomBytes(11).toString("hex")),
  };
  writeFileSync(file, JSON.stringify(secrets, null, 2) + "\n", { mode: 0o600, flag: "wx" });
  return secrets;
}

export const clusterDir = (dir: string) => join(dir, "pg");
