// The shared dictionary of the frame. Texts owned by a single screen choose their language in place.

export type Language = 'en' | 'ru';

export const dictionary = {
  en: {
    appTitle: 'Corvanite Address Generator',
    appSubtitle: 'Local vanity address generator',
    seedLocal: 'Seed phrases stay local',
    account: 'Account',
    generate: 'Generate',
    leaderboard: 'Leaderboard',
    walletNotConnected: 'Wallet not connected',
    logout: 'Logout',
    darkTheme: 'Dark',
    lightTheme: 'Light',
    smartSuggestions: 'Smart Suggestions',
    apply: 'Apply',
    suggestionsNote: 'These suggestions only broaden accepted address matches. The generated address remains a normal TON address.',
    desiredAddress: 'Desired Address',
    formatMask: 'Advanced Mask',
    formatPrefix: 'Starts After UQ',
    formatSuffix: 'Ends With',
    formatContains: 'Contains',
    understoodAs: 'Program Understood It As',
    compactIntro: 'Type the readable part you want. Corvanite will choose the right search mode automatically.',
    compactHint: 'Use plain text for a readable ending, UQAI for a prefix after UQ, or UQ***LOL for an exact mask.',
    workers: 'Workers',
    batchSize: 'Batch Size',
    preview: 'Preview',
    startSearch: 'Start Search',
    stop: 'Stop',
    pause: 'Pause',
    resume: 'Resume',
    foundAddress: 'Found Address',
    recentResults: 'Recent Results',
    copyAddress: 'Copy Address',
    copySeed: 'Copy Seed Phrase',
    showSeed: 'Show Seed Phrase',
    modalFoundTitle: 'Address Found',
    seedWarning: 'Save this seed phrase securely. It is stored only in the local vault on this device.',
  },
  ru: {
    appTitle: 'Corvanite Address Generator',
    appSubtitle: 'Локальный генератор красивых TON-адресов',
    seedLocal: 'Сид-фразы остаются локально',
    account: 'Аккаунт',
    generate: 'Генерация',
    leaderboard: 'Рейтинг',
    walletNotConnected: 'Кошелек не подключен',
    logout: 'Выйти',
    darkTheme: 'Темная',
    lightTheme: 'Светлая',
    smartSuggestions: 'Умные варианты',
    apply: 'Применить',
    suggestionsNote: 'Эти варианты только расширяют допустимые совпадения адреса. Сгенерированный адрес остается обычным TON-адресом.',
    desiredAddress: 'Желаемый адрес',
    formatMask: 'Точная маска',
    formatPrefix: 'Начинается после UQ',
    formatSuffix: 'Заканчивается на',
    formatContains: 'Содержит',
    understoodAs: 'Приложение поняло это как',
    compactIntro: 'Введи читаемую часть адреса. Corvanite сам выберет подходящий режим поиска.',
    compactHint: 'Обычный текст ищется в конце, UQAI - как начало после UQ, UQ***LOL - как точная маска.',
    workers: 'Потоки',
    batchSize: 'Размер пачки',
    preview: 'Предпросмотр',
    startSearch: 'Начать поиск',
    stop: 'Остановить',
    pause: 'Пауза',
    resume: 'Продолжить',
    foundAddress: 'Найденный адрес',
    recentResults: 'Последние результаты',
    copyAddress: 'Копировать адрес',
    copySeed: 'Копировать сид-фразу',
    showSeed: 'Показать сид-фразу',
    modalFoundTitle: 'Адрес найден',
    seedWarning: 'Сохрани сид-фразу в надежном месте. Она хранится только в локальном vault на этом устройстве.',
  },
} as const satisfies Record<Language, Record<string, string>>;

export type DictionaryKey = keyof (typeof dictionary)['en'];
export type Dictionary = Record<DictionaryKey, string>;

export function texts(language: Language): Dictionary {
  return dictionary[language];
}

/** A text that lives in one place only: the English and the Russian form side by side. */
export function pick(language: Language, en: string, ru: string): string {
  return language === 'ru' ? ru : en;
}
