// The local account service for a test file, and helpers around it.
import { startAccountService, type AccountService, type ServiceSwitches } from '../../../tests/account-service/server.mjs';

export type { AccountService };

export async function startService(): Promise<AccountService> {
  return startAccountService({ port: 0, host: '127.0.0.1' });
}

export async function control(service: AccountService, path: string, body: unknown = {}): Promise<unknown> {
  const answer = await fetch(`${service.url}/__test/${path}`, { method: 'POST', body: JSON.stringify(body) });
  return answer.json();
}

export function setSwitches(service: AccountService, switches: Partial<ServiceSwitches>): Promise<unknown> {
  return control(service, 'switch', switches);
}

export async function resetService(service: AccountService): Promise<void> {
  await control(service, 'reset');
}

export function requestsTo(service: AccountService, path: string, method?: string) {
  return service.state().requests.filter((r) => r.path.split('?')[0] === path && (!method || r.method === method));
}
