// A reading time as the interface shows it: minutes with the language's short
// unit under an hour ("12 min"), else hours and two-digit minutes ("2h05", or
// "2h" on the hour).
export function readingTimeText(minutes: number, language: string): string {
  if (minutes < 60) {
    return new Intl.NumberFormat(language, { style: "unit", unit: "minute", unitDisplay: "short" }).format(minutes);
  }
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest === 0 ? `${hours}h` : `${hours}h${String(rest).padStart(2, "0")}`;
}
