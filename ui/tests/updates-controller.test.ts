import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ChannelLike } from '../src/bridge';
import {
  UPDATE_CHECK_INTERVAL_MS, UpdateController, messageText, type DownloadEvent, type UpdateState,
} from '../src/updates/updateController';
import { FakeBridge } from './helpers/fakeBridge';

const offered = { rid: 7, currentVersion: '0.1.4', version: '0.1.5', date: null, body: null, rawJson: {} };

/** A controller whose channel is kept so the test can play the download's events into it. */
function setUp(bridge: FakeBridge) {
  const channels: Array<ChannelLike<DownloadEvent>> = [];
  const controller = new UpdateController({
    bridge,
    createChannel: <T>(onmessage: (m: T) => void) => {
      const channel = { onmessage } as ChannelLike<T>;
      channels.push(channel as unknown as ChannelLike<DownloadEvent>);
      return channel;
    },
  });
  const states: UpdateState[] = [];
  controller.subscribe(() => states.push(controller.getState()));
  return { controller, channels, states };
}

const text = (state: UpdateState) => messageText(state.message, 'en');

afterEach(() => vi.useRealTimers());

describe('runUpdateCheck', () => {
  it('a visible check that finds nothing goes checking, then none', async () => {
    const bridge = new FakeBridge().answer('plugin:updater|check', () => null);
    const { controller, states } = setUp(bridge);
    await controller.runUpdateCheck();
    expect(bridge.calls).toEqual([{ cmd: 'plugin:updater|check', args: { timeout: 10000 } }]);
    expect(states.map((s) => s.status)).toEqual(['checking', 'none']);
    expect(text(states[0])).toBe('Checking for updates');
    expect(text(states[1])).toBe('You are on the latest version');
  });

  it('an offered update without install becomes available with its version', async () => {
    const { controller } = setUp(new FakeBridge().answer('plugin:updater|check', () => offered));
    await controller.runUpdateCheck();
    expect(controller.getState()).toMatchObject({ status: 'available', version: '0.1.5' });
    expect(text(controller.getState())).toBe('Version available 0.1.5');
    expect(messageText(controller.getState().message, 'ru')).toBe('Доступна версия 0.1.5');
  });

  it.each<[UpdateState['status'], UpdateState['status']]>([
    ['idle', 'none'], ['none', 'none'], ['error', 'none'], ['ready', 'none'], ['available', 'available'],
  ])('a silent check that finds nothing from %s leaves %s', async (from, to) => {
    let answer: unknown = offered;
    const bridge = new FakeBridge()
      .answer('plugin:updater|check', () => answer)
      .answer('plugin:updater|download_and_install', () => null)
      .answer('plugin:process|restart', () => { throw 'no restart'; });
    const { controller } = setUp(bridge);
    if (from === 'none') { answer = null; await controller.runUpdateCheck(); }
    if (from === 'available') await controller.runUpdateCheck();
    if (from === 'error') { bridge.answer('plugin:updater|check', () => { throw 'offline'; }); await controller.runUpdateCheck(); }
    if (from === 'ready') await controller.runUpdateCheck({ install: true });
    expect(controller.getState().status).toBe(from);
    answer = null;
    bridge.answer('plugin:updater|check', () => answer);
    await controller.runUpdateCheck({ silent: true });
    expect(controller.getState().status).toBe(to);
  });

  it('a silent check makes no checking state and an offer shows as available', async () => {
    const { controller, states } = setUp(new FakeBridge().answer('plugin:updater|check', () => offered));
    await controller.runUpdateCheck({ silent: true });
    expect(states.map((s) => s.status)).toEqual(['available']);
  });

  it('a silent failure changes nothing; a visible one shows the error text or the fall-back', async () => {
    const bridge = new FakeBridge().answer('plugin:updater|check', () => offered);
    const { controller, states } = setUp(bridge);
    await controller.runUpdateCheck();
    const before = controller.getState();
    bridge.answer('plugin:updater|check', () => { throw 'error sending request: connection refused'; });
    const count = states.length;
    await controller.runUpdateCheck({ silent: true });
    expect(states.length).toBe(count);
    expect(controller.getState()).toBe(before);

    await controller.runUpdateCheck();
    expect(controller.getState().status).toBe('error');
    expect(text(controller.getState())).toBe('error sending request: connection refused');

    bridge.answer('plugin:updater|check', () => { throw new Error('timed out'); });
    await controller.runUpdateCheck();
    expect(text(controller.getState())).toBe('timed out');

    bridge.answer('plugin:updater|check', () => { throw { code: 1 }; });
    await controller.runUpdateCheck();
    expect(text(controller.getState())).toBe('Update check failed');
    expect(messageText(controller.getState().message, 'ru')).toBe('Не удалось проверить обновление');
  });
});

describe('install', () => {
  function installBridge(events: DownloadEvent[], restart: () => unknown, holder: { channels?: Array<ChannelLike<DownloadEvent>> }) {
    const seen: UpdateState[] = [];
    const bridge = new FakeBridge()
      .answer('plugin:updater|check', () => offered)
      .answer('plugin:updater|download_and_install', (args) => {
        expect(args.rid).toBe(7);
        const channel = holder.channels!.at(-1)!;
        expect(args.onEvent).toBe(channel);
        for (const event of events) channel.onmessage!(event);
        return null;
      })
      .answer('plugin:process|restart', restart);
    return { bridge, seen };
  }

  it('follows the events to installing, then restarts', async () => {
    const holder: { channels?: Array<ChannelLike<DownloadEvent>> } = {};
    const { bridge } = installBridge([
      { event: 'Started', data: { contentLength: 1000 } },
      { event: 'Progress', data: { chunkLength: 250 } },
      { event: 'Progress', data: { chunkLength: 500 } },
      { event: 'Finished' },
    ], () => null, holder);
    const { controller, channels, states } = setUp(bridge);
    holder.channels = channels;
    await controller.runUpdateCheck({ install: true });
    expect(states.map((s) => [s.status, s.progress])).toEqual([
      ['checking', undefined],
      ['downloading', 0],
      ['downloading', 0],
      ['downloading', 25],
      ['downloading', 75],
      ['installing', 100],
      ['restarting', 100],
    ]);
    expect(states.map(text)).toEqual([
      'Checking for updates', 'Downloading update', 'Downloading update', 'Downloading update', 'Downloading update',
      'Installing update', 'Updating and restarting...',
    ]);
    expect(states.slice(1).every((s) => s.version === '0.1.5')).toBe(true);
    expect(bridge.commands()).toEqual(['plugin:updater|check', 'plugin:updater|download_and_install', 'plugin:process|restart']);
  });

  it('without a content length the bar has no progress until restarting', async () => {
    const holder: { channels?: Array<ChannelLike<DownloadEvent>> } = {};
    const { bridge } = installBridge([
      { event: 'Started', data: { contentLength: null } },
      { event: 'Progress', data: { chunkLength: 4096 } },
      { event: 'Finished' },
    ], () => null, holder);
    const { controller, channels, states } = setUp(bridge);
    holder.channels = channels;
    await controller.runUpdateCheck({ install: true });
    expect(states.slice(2).map((s) => [s.status, s.progress])).toEqual([
      ['downloading', undefined], ['downloading', undefined], ['installing', undefined], ['restarting', 100],
    ]);
  });

  it('more bytes than announced stay at 100', async () => {
    const holder: { channels?: Array<ChannelLike<DownloadEvent>> } = {};
    const { bridge } = installBridge([
      { event: 'Started', data: { contentLength: 100 } },
      { event: 'Progress', data: { chunkLength: 150 } },
    ], () => null, holder);
    const { controller, channels, states } = setUp(bridge);
    holder.channels = channels;
    await controller.runUpdateCheck({ install: true });
    expect(states.at(-2)).toMatchObject({ status: 'downloading', progress: 100 });
  });

  it('a failed restart leaves ready', async () => {
    const holder: { channels?: Array<ChannelLike<DownloadEvent>> } = {};
    const { bridge } = installBridge([{ event: 'Finished' }], () => { throw 'restart refused'; }, holder);
    const { controller, channels } = setUp(bridge);
    holder.channels = channels;
    await controller.runUpdateCheck({ install: true });
    expect(controller.getState()).toMatchObject({ status: 'ready', version: '0.1.5', progress: 100 });
    expect(text(controller.getState())).toBe('Update installed. Restart the app.');
  });

  it('a failed download shows the updater text and never restarts', async () => {
    const bridge = new FakeBridge()
      .answer('plugin:updater|check', () => offered)
      .answer('plugin:updater|download_and_install', () => { throw 'The signature verification failed'; })
      .answer('plugin:process|restart', () => null);
    const { controller } = setUp(bridge);
    await controller.runUpdateCheck({ install: true });
    expect(controller.getState().status).toBe('error');
    expect(text(controller.getState())).toBe('The signature verification failed');
    expect(bridge.commands()).not.toContain('plugin:process|restart');
  });

  it('nothing offered at the install check is none', async () => {
    const bridge = new FakeBridge().answer('plugin:updater|check', () => null);
    const { controller } = setUp(bridge);
    await controller.runUpdateCheck({ install: true });
    expect(controller.getState().status).toBe('none');
    expect(bridge.commands()).toEqual(['plugin:updater|check']);
  });
});

describe('background checks', () => {
  it('check silently at start and every 30 minutes inside the shell, once per page life', async () => {
    vi.useFakeTimers();
    const bridge = new FakeBridge().answer('plugin:updater|check', () => null);
    const { controller, states } = setUp(bridge);
    const stop = controller.startBackgroundChecks();
    await vi.advanceTimersByTimeAsync(0);
    expect(bridge.commands()).toEqual(['plugin:updater|check']);
    expect(states.map((s) => s.status)).toEqual(['none']);
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS - 1);
    expect(bridge.commands().length).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(bridge.commands().length).toBe(2);
    stop();
    const again = controller.startBackgroundChecks();
    await vi.advanceTimersByTimeAsync(0);
    expect(bridge.commands().length).toBe(2);
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS);
    expect(bridge.commands().length).toBe(3);
    again();
    await vi.advanceTimersByTimeAsync(3 * UPDATE_CHECK_INTERVAL_MS);
    expect(bridge.commands().length).toBe(3);
  });

  it('do nothing outside the desktop shell', async () => {
    vi.useFakeTimers();
    const bridge = new FakeBridge(false);
    const { controller } = setUp(bridge);
    controller.startBackgroundChecks();
    await vi.advanceTimersByTimeAsync(2 * UPDATE_CHECK_INTERVAL_MS);
    expect(bridge.calls).toEqual([]);
  });
});
