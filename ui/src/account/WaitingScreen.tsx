/**
 * Shown while the interface starts. index.html carries the same markup statically,
 * so keep the two identical (a unit test compares them).
 */
export function WaitingScreen() {
  return (
    <div className="waiting app-bg" aria-busy="true">
      <div className="spinner" role="status" aria-label="正在加载" />
    </div>
  );
}
