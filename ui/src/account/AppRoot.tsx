import { WaitingScreen } from "./WaitingScreen";

export function AppRoot() {
  return <WaitingScreen />;
}
