// Failures of the account service's requests.

/** The service answered with a status that is not OK. */
export class ApiError extends Error {
  readonly status: number;
  readonly payload: Record<string, unknown>;

  constructor(message: string, status: number, payload: Record<string, unknown>) {
    super(message);
    this.name = 'ApiError';
    this.status = status;
    this.payload = payload;
  }
}

/** No HTTP answer at all: the service is down, unreachable or refused by the web view. */
export class NetworkFailure extends Error {
  constructor(cause: unknown) {
    super(cause instanceof Error && cause.message ? cause.message : String(cause), { cause });
    this.name = 'NetworkFailure';
  }
}

/** 401 and 403 end the session. */
export function isAuthFailure(failure: unknown): failure is ApiError {
  return failure instanceof ApiError && (failure.status === 401 || failure.status === 403);
}

/** The text of a failure, or null when it has none. */
export function messageOf(failure: unknown): string | null {
  if (failure instanceof Error) return failure.message || null;
  if (typeof failure === 'string') return failure || null;
  return null;
}
