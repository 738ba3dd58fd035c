// The TON Connect ton_proof check of a login: the wallet's Ed25519 signature over the standard proof
// message, the public key read from the wallet's state init, and the address that state init makes.
import { createHash, createPublicKey, verify } from 'node:crypto';
import { Address, Cell, contractAddress, loadStateInit } from '@ton/core';
import { WalletContractV3R2, WalletContractV4, WalletContractV5R1 } from '@ton/ton';

const MAINNET = '-239';
const PROOF_PREFIX = 'ton-proof-item-v2/';
const CONNECT_PREFIX = 'ton-connect';
// DER prefix of an Ed25519 SubjectPublicKeyInfo; the 32 key bytes follow.
const ED25519_SPKI_PREFIX = Buffer.from('302a300506032b6570032100', 'hex');

const sha256 = (data) => createHash('sha256').update(data).digest();

/** Code hash of each wallet contract the service accepts, with where its public key sits. */
const WALLET_CODES = (() => {
  const key = Buffer.alloc(32);
  const codes = new Map();
  const add = (contract, readKey) => codes.set(contract.init.code.hash().toString('hex'), readKey);
  add(WalletContractV5R1.create({ workchain: 0, publicKey: key }), (s) => {
    s.loadBit();
    s.loadUint(32);
    s.loadInt(32);
    return s.loadBuffer(32);
  });
  const v3v4 = (s) => {
    s.loadUint(32);
    s.loadUint(32);
    return s.loadBuffer(32);
  };
  add(WalletContractV4.create({ workchain: 0, publicKey: key }), v3v4);
  add(WalletContractV3R2.create({ workchain: 0, publicKey: key }), v3v4);
  return codes;
})();

/** The message a wallet signs for ton_proof, before the "ton-connect" wrapping. */
export function proofMessage(address, domain, timestamp, payload) {
  const workchain = Buffer.alloc(4);
  workchain.writeInt32BE(address.workChain);
  const domainBytes = Buffer.from(domain, 'utf8');
  const domainLength = Buffer.alloc(4);
  domainLength.writeUInt32LE(domainBytes.length);
  const time = Buffer.alloc(8);
  time.writeBigUInt64LE(BigInt(timestamp));
  return Buffer.concat([
    Buffer.from(PROOF_PREFIX, 'utf8'), workchain, address.hash, domainLength, domainBytes, time,
    Buffer.from(payload, 'utf8'),
  ]);
}

/** What the wallet's key signs: sha256(0xffff ++ "ton-connect" ++ sha256(message)). */
export function signedDigest(message) {
  return sha256(Buffer.concat([Buffer.from([0xff, 0xff]), Buffer.from(CONNECT_PREFIX, 'utf8'), sha256(message)]));
}

class ProofError extends Error {}

function fail(reason) {
  throw new ProofError(reason);
}

/**
 * Checks one login request; answers the wallet's address or throws a ProofError with the reason.
 * `takePayload(payload)` answers whether the service issued that payload and consumes it.
 */
export function checkTonProof(body, { domain, takePayload, nowSeconds, maxAgeSeconds = 900 }) {
  const { address, network, publicKey, walletStateInit, proof } = body ?? {};
  if (typeof address !== 'string' || typeof publicKey !== 'string' || typeof walletStateInit !== 'string') {
    fail('address, publicKey and walletStateInit are required');
  }
  if (!proof || typeof proof !== 'object') fail('proof is required');
  if (network !== MAINNET) fail(`unsupported network ${network}`);
  if (typeof proof.payload !== 'string' || !takePayload(proof.payload)) fail('unknown or used payload');
  if (!proof.domain || proof.domain.value !== domain) fail('wrong domain');
  if (proof.domain.lengthBytes !== Buffer.byteLength(domain, 'utf8')) fail('wrong domain length');
  if (!Number.isInteger(proof.timestamp) || Math.abs(nowSeconds - proof.timestamp) > maxAgeSeconds) {
    fail('proof is too old');
  }

  let parsed;
  let init;
  try {
    parsed = Address.parse(address);
    init = loadStateInit(Cell.fromBase64(walletStateInit).beginParse());
  } catch {
    fail('address or state init does not parse');
  }
  if (!init.code || !init.data) fail('state init without code or data');
  if (!contractAddress(parsed.workChain, init).equals(parsed)) fail('state init does not make this address');
  const readKey = WALLET_CODES.get(init.code.hash().toString('hex'));
  if (!readKey) fail('unknown wallet contract');
  const key = readKey(init.data.beginParse());
  if (key.toString('hex') !== publicKey.toLowerCase()) fail('public key does not match the state init');

  const signature = Buffer.from(String(proof.signature ?? ''), 'base64');
  if (signature.length !== 64) fail('signature is not 64 bytes');
  const verifier = createPublicKey({ key: Buffer.concat([ED25519_SPKI_PREFIX, key]), format: 'der', type: 'spki' });
  const digest = signedDigest(proofMessage(parsed, domain, proof.timestamp, proof.payload));
  if (!verify(null, digest, verifier, signature)) fail('signature does not verify');
  return parsed;
}

export { ProofError };
