// The first thing shown: waits for the cloud client's first word on the session, then opens the
// workspace (signed in, or on the desktop in local use) or the sign-in screen.
import type { AuthChangeEvent, Session as AuthSession } from "@supabase/supabase-js";
import { useEffect, useRef, useState } from "react";

import { cloudClient } from "../data/cloudClient";
import { isDesktopHost } from "../data/host";
import type { Session } from "../workspace/store";
import { Workspace } from "../workspace/Workspace";
import { deviceId } from "../account/deviceId";
import { LoginScreen } from "../account/LoginScreen";
import { WaitingScreen } from "../account/WaitingScreen";

const toSession = (s: AuthSession | null): Session | null => (s ? { id: s.user.id, email: s.user.email } : null);

export function AppRoot() {
  const [ready, setReady] = useState(false);
  const [session, setSession] = useState<Session | null>(null);
  const [device] = useState(deviceId);
  // A password reset holds a session of its own from its code until its sign-out: not ours.
  const recovering = useRef(false);

  useEffect(() => {
    const { data } = cloudClient().auth.onAuthStateChange((event: AuthChangeEvent, s) => {
      if (event === "PASSWORD_RECOVERY") {
        recovering.current = true;
        return;
      }
      if (recovering.current) {
        // Its own events are not the user's; a sign-in made with a password always is, even
        // where the reset's session could not be ended.
        if (event !== "SIGNED_OUT" && event !== "SIGNED_IN") return;
        recovering.current = false;
      }
      setSession((old) => {
        const next = toSession(s);
        return old?.id === next?.id && old?.email === next?.email ? old : next;
      });
      setReady(true);
    });
    return () => data.subscription.unsubscribe();
  }, []);

  if (!ready) return <WaitingScreen />;
  if (session || isDesktopHost()) return <Workspace session={session} deviceId={device} />;
  return <LoginScreen />;
}
