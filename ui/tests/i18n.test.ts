import { describe, expect, it } from 'vitest';
import { dictionary } from '../src/shell/i18n';

describe('the shared dictionary', () => {
  it('has the same 35 keys in English and Russian, none empty', () => {
    const en = Object.keys(dictionary.en);
    expect(en).toHaveLength(35);
    expect(Object.keys(dictionary.ru)).toEqual(en);
    for (const language of ['en', 'ru'] as const) {
      for (const [key, text] of Object.entries(dictionary[language])) {
        expect(text.trim(), `${language}.${key}`).not.toBe('');
      }
    }
  });

  it('translates every text but the product name', () => {
    const same = Object.keys(dictionary.en).filter(
      (key) => dictionary.en[key as keyof typeof dictionary.en] === dictionary.ru[key as keyof typeof dictionary.ru],
    );
    expect(same).toEqual(['appTitle']);
  });
});
