/** A text whose value is drawn in bold: the pieces of translateParts, the value at odd places. */
export function BoldValue({ parts }: { parts: readonly string[] }) {
  return <>{parts.map((piece, i) => (i % 2 === 1 ? <b key={i}>{piece}</b> : piece))}</>;
}
