import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import { inject } from 'vitest';
import WebSocket from 'ws';
import { randomUUID } from 'node:crypto';

export const cloud = inject('cloud');
export const PASSWORD = 'Kithra-pass1';

export function client(url = cloud.url, key = cloud.anonKey): SupabaseClient {
  return createClient(url, key, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    realtime: { transport: WebSocket as never },
  });
}

export const newEmail = () => `u-${randomUUID()}@example.com`;

/** A signed-up, signed-in user with its own client. */
export async function newUser(url = cloud.url) {
  const c = client(url);
  const email = newEmail();
  const { data, error } = await c.auth.signUp({ email, password: PASSWORD });
  if (error || !data.session || !data.user) throw new Error(`sign-up failed: ${error?.message}`);
  return { client: c, id: data.user.id, email, session: data.session };
}

/** Another client signed in as the same user (another device). */
export async function signedIn(email: string, url = cloud.url) {
  const c = client(url);
  const { data, error } = await c.auth.signInWithPassword({ email, password: PASSWORD });
  if (error || !data.session) throw new Error(`sign-in failed: ${error?.message}`);
  return c;
}

export interface Mail { to: string; subject: string; text: string; sent_at: string }
export async function mailTo(address: string, url = cloud.url): Promise<Mail[]> {
  const res = await fetch(`${url}/dev/mailbox`);
  const all = (await res.json()) as Mail[];
  return all.filter((m) => m.to === address);
}

export const now = () => new Date().toISOString();

export const CONTACT_COLUMNS = ['id', 'user_id', 'name', 'role', 'company', 'industry', 'city', 'phone', 'email', 'notes',
  'resource_tags', 'met_at', 'birthday', 'preferences', 'strength', 'last_contact_at', 'interaction_count', 'category_id',
  'is_demo', 'created_at', 'updated_at', 'deleted_at'] as const;
export const TAG_COLUMNS = ['id', 'user_id', 'name', 'color', 'sort', 'preset_key', 'created_at', 'updated_at', 'deleted_at'] as const;

/** A contact row as the sync engine pushes it: all 22 columns plus enc. */
export function contactRow(userId: string, over: Record<string, unknown> = {}): Record<string, unknown> {
  const t = now();
  return {
    id: randomUUID(), user_id: userId, name: '李雷', role: '', company: '', industry: null, city: null, phone: '',
    email: null, notes: null, resource_tags: null, met_at: null, birthday: null, preferences: null, strength: 50,
    last_contact_at: null, interaction_count: 0, category_id: null, is_demo: 0, created_at: t, updated_at: t,
    deleted_at: null, enc: null, ...over,
  };
}

export function tagRow(userId: string, over: Record<string, unknown> = {}): Record<string, unknown> {
  const t = now();
  return { id: randomUUID(), user_id: userId, name: '朋友', color: '#4aa3df', sort: 1, preset_key: '', created_at: t, updated_at: t, deleted_at: null, enc: null, ...over };
}

/** Resolves once `predicate` holds for a value pushed into `list`. */
export function waitFor<T>(list: T[], predicate: (v: T) => boolean, what: string, timeoutMs = 10_000): Promise<T> {
  return new Promise((resolve, reject) => {
    const start = Date.now();
    const tick = () => {
      const hit = list.find(predicate);
      if (hit) return resolve(hit);
      if (Date.now() - start > timeoutMs) return reject(new Error(`never received: ${what}`));
      setTimeout(tick, 20);
    };
    tick();
  });
}
