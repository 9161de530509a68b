import { useMemo } from "react";

import { useT } from "../../i18n";
import type { WorkspaceStore } from "../store";
import { useWorkspace } from "../useWorkspace";
import type { ActionId } from "./actionList";
import { actionViews, type ActionView } from "./actionViews";
import { currentPlatform } from "./keyHints";

const PLATFORM = currentPlatform();

/** The actions `ids` as they stand now, in that order; `ids` is one of the registry's constant lists. */
export function useActions<const I extends readonly ActionId[]>(
  store: WorkspaceStore,
  ids: I,
): { [K in keyof I]: ActionView } {
  const s = useWorkspace(store);
  const { t } = useT();
  return useMemo(() => actionViews(store, s, t, PLATFORM, ids) as { [K in keyof I]: ActionView }, [store, s, t, ids]);
}
