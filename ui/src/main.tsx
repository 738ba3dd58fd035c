import './polyfills';
import './styles.css';
import { createRoot } from 'react-dom/client';
import { boot } from './boot';
import { desktopBridge } from './bridge';
import { App } from './shell/App';
import { logStartup } from './startupLog';
import { generatorStore } from './store/generatorStore';
import { loadMnemonicWordList } from './ton/loadTonLibrary';

void boot({
  bridge: desktopBridge,
  store: generatorStore,
  log: (message) => logStartup(message),
  loadWordList: loadMnemonicWordList,
  render: () => {
    const root = document.getElementById('root');
    if (root) createRoot(root).render(<App store={generatorStore} />);
  },
  target: window,
});
