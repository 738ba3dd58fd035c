import { shortAddress } from '../pattern/format';
import { useFrame } from '../shell/FrameContext';
import { pick } from '../shell/i18n';
import type { AccountController } from './accountController';
import { useAccountState } from './useAccountState';

export function ConnectCard({ account }: { account: AccountController }) {
  const { language } = useFrame();
  const { connecting, tonWallet } = useAccountState(account);
  const say = (en: string, ru: string) => pick(language, en, ru);
  return (
    <section className="card account-card" data-card="connect">
      <p className="kicker">{say('Desktop Login', 'Вход в приложение')}</p>
      <h2 className="card-title">{say('Connect With TonConnect', 'Подключи кошелек через TonConnect')}</h2>
      <p className="muted">
        {say(
          'The desktop app receives a JWT session only after TonConnect approval. The token is stored in the local vault, and seed phrases are never sent to the backend.',
          'Desktop-приложение получает JWT-сессию только после подтверждения TonConnect. Токен хранится в локальном vault, а seed-фразы не отправляются на backend.',
        )}
      </p>
      <div className="box connect-box">
        <h3 className="box-title">{say('Direct TonConnect Login', 'Прямой вход через TonConnect')}</h3>
        <p className="muted">
          {say(
            'Click the button, choose a TON wallet, and approve login. This is the only desktop sign-in method.',
            'Нажми кнопку, выбери TON-кошелек и подтверди вход. Это единственный способ авторизации desktop-приложения.',
          )}
        </p>
        <button type="button" className="button primary" data-action="connect-wallet" disabled={connecting}
          onClick={() => void account.connectTonWallet()}>
          {connecting ? say('Connecting', 'Подключаю') : say('Connect Wallet', 'Подключить кошелек')}
        </button>
        {tonWallet ? (
          <div className="connect-reported">
            <span className="mono">TonConnect: {shortAddress(tonWallet.account.address)}</span>
            <button type="button" className="small-button" data-action="reconnect-wallet" disabled={connecting}
              onClick={() => void account.reconnectWallet()}>
              {say('QR / Reconnect', 'QR / переподключить')}
            </button>
          </div>
        ) : null}
      </div>
    </section>
  );
}
