export * from './estimate';
export * from './suggestions';
export * from './preview';
