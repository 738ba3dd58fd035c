import type { Language } from '../shell/i18n';

const formats = new Map<Language, Intl.DateTimeFormat>();

function formatFor(language: Language): Intl.DateTimeFormat {
  let format = formats.get(language);
  if (!format) {
    format = new Intl.DateTimeFormat(language === 'ru' ? 'ru-RU' : 'en-US', { dateStyle: 'medium', timeStyle: 'short' });
    formats.set(language, format);
  }
  return format;
}

/** A service date-time in the language's locale; "-" for an empty value. */
export function formatDateTime(text: string | null | undefined, language: Language): string {
  if (!text) return '-';
  const time = Date.parse(text);
  if (!Number.isFinite(time)) return text;
  return formatFor(language).format(new Date(time));
}
