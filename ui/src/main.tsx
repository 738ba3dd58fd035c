import './polyfills';
import './styles.css';
import './screens.css';
import { createRoot } from 'react-dom/client';
import { boot } from './boot';
import { desktopBridge } from './bridge';
import { Root, createScreens } from './Root';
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
    if (root) createRoot(root).render(<Root store={generatorStore} screens={createScreens(generatorStore)} />);
  },
  target: window,
});
