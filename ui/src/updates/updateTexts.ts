// Every text of the updates screen, in English and Russian.
import type { Language } from '../shell/i18n';

const en = {
  checkingForUpdates: 'Checking for updates',
  latestVersion: 'You are on the latest version',
  versionAvailable: 'Version available',
  downloadingUpdate: 'Downloading update',
  installingUpdate: 'Installing update',
  updatingAndRestarting: 'Updating and restarting...',
  restartTheApp: 'Update installed. Restart the app.',
  updateCheckFailed: 'Update check failed',
  kicker: 'Production Updates',
  title: 'Desktop App Updates',
  currentVersion: 'Current version',
  signedBundlesLine: 'The app checks for updates on launch and installs only update bundles signed for its updater.',
  check: 'Check',
  checking: 'Checking',
  download: 'Download',
  update: 'Update',
  signedFiles: 'Signed files',
  signedFilesLine: 'Public key is bundled in the app',
  autoCheck: 'Auto check',
  autoCheckLine: 'Runs when the app starts',
  noReinstall: 'No reinstall',
  noReinstallLine: 'Download, install, restart',
  notRunYet: 'Update check has not run yet',
  searchRunning: 'Generation is running. Install the update after stopping generation so the current search is not interrupted.',
  installedLine: 'Update installed. If automatic restart did not run, start the app again.',
};

export type UpdateTextKey = keyof typeof en;

const ru: Record<UpdateTextKey, string> = {
  checkingForUpdates: 'Проверка обновлений',
  latestVersion: 'Установлена актуальная версия',
  versionAvailable: 'Доступна версия',
  downloadingUpdate: 'Загрузка обновления',
  installingUpdate: 'Установка обновления',
  updatingAndRestarting: 'Обновление установлено. Перезапуск приложения',
  restartTheApp: 'Обновление установлено. Перезапусти приложение.',
  updateCheckFailed: 'Не удалось проверить обновление',
  kicker: 'Production updates',
  title: 'Обновления desktop-приложения',
  currentVersion: 'Текущая версия',
  signedBundlesLine: 'Приложение автоматически проверяет обновления при запуске и устанавливает только bundle-файлы, подписанные для updater приложения.',
  check: 'Проверить',
  checking: 'Проверка',
  download: 'Загрузить',
  update: 'Обновить',
  signedFiles: 'Подписанные файлы',
  signedFilesLine: 'Публичный ключ встроен в приложение',
  autoCheck: 'Автопроверка',
  autoCheckLine: 'Проверка идет при запуске',
  noReinstall: 'Без удаления',
  noReinstallLine: 'Скачивание, установка и перезапуск',
  notRunYet: 'Проверка еще не запускалась',
  searchRunning: 'Генерация сейчас работает. Обновление можно скачать и установить после остановки генерации, чтобы не прерывать текущий поиск.',
  installedLine: 'Обновление установлено. Если автоматический перезапуск не сработал, запусти приложение заново.',
};

export const updateTexts: Record<Language, Record<UpdateTextKey, string>> = { en, ru };
