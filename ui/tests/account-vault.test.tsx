// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { Root, createScreens } from '../src/Root';
import { emptyMiningStats } from '../src/records';
import { LANGUAGE_KEY } from '../src/shell/preferences';
import { GeneratorStore } from '../src/store/generatorStore';
import { FakeBridge } from './helpers/fakeBridge';
import { FakeVaultDisk } from './helpers/fakeVaultPlugin';

async function mount(disk = new FakeVaultDisk()) {
  const bridge = disk.install(new FakeBridge(true))
    .answer('mining_stats', () => ({ ...emptyMiningStats }))
    .answer('found_addresses', () => []);
  const store = new GeneratorStore({ bridge, logicalProcessors: 4 });
  const screens = createScreens(store, bridge);
  render(<Root store={store} screens={screens} bridge={bridge} />);
  await act(async () => {});
  return { bridge, screens, disk };
}

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const passphrase = () => document.querySelector('input[name="vault-passphrase"]') as HTMLInputElement;

async function submitPassphrase(text: string) {
  fireEvent.change(passphrase(), { target: { value: text } });
  await act(async () => { fireEvent.submit(passphrase().form!); });
}

beforeEach(() => localStorage.clear());
afterEach(() => cleanup());

describe('the vault card', () => {
  it('creates a vault, then shows the security card and the lock button', async () => {
    const { disk } = await mount();
    expect(screen.getByRole('heading', { name: 'Create Local Vault' })).toBeTruthy();
    expect(document.activeElement).toBe(passphrase());
    fireEvent.change(passphrase(), { target: { value: ' 12345678901 ' } });
    expect(button('Create Vault').disabled).toBe(true);
    await submitPassphrase('123456789012');
    expect(disk.vault).not.toBeNull();
    expect(screen.getByText('Seed phrases are encrypted on this device')).toBeTruthy();
    expect(screen.getByText(/^0 seed phrases are saved in the vault\./)).toBeTruthy();
    expect(screen.getByRole('status').textContent).toBe('Local vault created. Connect wallet in the app.');
    await act(async () => fireEvent.click(button('Lock Vault')));
    expect(screen.getByRole('heading', { name: 'Unlock Local Vault' })).toBeTruthy();
    expect(screen.getByRole('status').textContent).toBe('Local vault locked.');
  });

  it('offers to delete an existing vault and asks first, in Russian', async () => {
    localStorage.setItem(LANGUAGE_KEY, 'ru');
    const disk = new FakeVaultDisk();
    disk.vault = { password: 'old passphrase!', clients: new Map() };
    await mount(disk);
    expect(screen.getByRole('heading', { name: 'Открой локальный vault' })).toBeTruthy();
    await act(async () => fireEvent.click(button('Удалить локальный vault')));
    const dialog = screen.getByRole('dialog', { name: 'Удалить локальный vault?' });
    expect(within(dialog).getByText('0 seed-фраз в этом vault')).toBeTruthy();
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Удалить vault' })));
    expect(disk.vault).toBeNull();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByRole('heading', { name: 'Создай локальный vault' })).toBeTruthy();
    expect(screen.getByRole('status').textContent).toBe('Локальный vault сброшен. Теперь задай новый пароль.');
  });

  it('changes the password from the security card', async () => {
    const { disk } = await mount();
    await submitPassphrase('123456789012');
    await act(async () => fireEvent.click(button('Change Password')));
    const dialog = screen.getByRole('dialog', { name: 'Change Vault Password' });
    const [next, again] = within(dialog).getAllByLabelText(/New Vault Password|Repeat New Password/) as HTMLInputElement[];
    expect(document.activeElement).toBe(next);
    fireEvent.change(next, { target: { value: 'another secret 1' } });
    fireEvent.change(again, { target: { value: 'another secret' } });
    const submit = within(dialog).getByRole('button', { name: 'Change Password' }) as HTMLButtonElement;
    expect(submit.disabled).toBe(true);
    fireEvent.change(again, { target: { value: 'another secret 1' } });
    await act(async () => fireEvent.click(submit));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(disk.vault?.password).toBe('another secret 1');
    expect(screen.getByRole('status').textContent).toBe('Vault password changed. Seed phrases stayed in the local vault.');
  });
});
