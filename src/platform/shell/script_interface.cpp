/*
 * Builds the page-side script interface and the two kinds of call the native side evaluates in the
 * page. The injected script stops early in subframes, when the interface already exists, when the
 * page's scheme//host:port is not in the origin list, or when the message handler is missing.
 * Otherwise it defines a frozen object. Its invoke posts {cmd, args, key} and unwraps the
 * {ok}/{err} reply, its listen keeps handlers by numeric id and registers them through
 * plugin:event|listen, and its Channel serialises as "__CHANNEL__:<id>". emit_call and
 * deliver_call produce the scripts that reach _emit and _deliver.
 */
#include "platform/shell/script_interface.h"

#include <nlohmann/json.hpp>

namespace corvanite::platform {
namespace {

// Everything the page might replace later (JSON, Promise, the handler object) is captured here, at
// document start, before any page script exists.
constexpr std::string_view kSource = R"js((function () {
  'use strict';
  if (window.top !== window || window.__CORVANITE__) return;
  if (@ORIGINS@.indexOf(location.protocol + '//' + location.host) < 0) return;
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.corvanite;
  if (!handler) return;
  var post = handler.postMessage.bind(handler);
  var stringify = JSON.stringify, parse = JSON.parse, hasOwn = Object.prototype.hasOwnProperty;
  var PromiseCtor = Promise, MapCtor = Map;
  var KEY = '@KEY@';
  var nextId = 1;
  var listeners = new MapCtor();
  var channels = new MapCtor();

  function invoke(cmd, args) {
    if (args === undefined) args = {};
    var text;
    try {
      text = stringify({ cmd: String(cmd), args: args, key: KEY });
    } catch (e) {
      return PromiseCtor.reject(String(e && e.message || e));
    }
    return post(text).then(function (reply) {
      var r = parse(reply);
      if (hasOwn.call(r, 'err')) throw r.err;
      return r.ok;
    }, function (e) {
      throw String(e && e.message || e);
    });
  }

  function listen(event, handlerFn) {
    var id = nextId++;
    var name = String(event);
    if (!listeners.has(name)) listeners.set(name, new MapCtor());
    listeners.get(name).set(id, handlerFn);
    return invoke('plugin:event|listen', { event: name, target: { kind: 'Any' }, handler: id }).then(function (eventId) {
      var done = false;
      return function unlisten() {
        if (done) return;
        done = true;
        var set = listeners.get(name);
        if (set) set.delete(id);
        invoke('plugin:event|unlisten', { event: name, eventId: eventId }).catch(function () {});
      };
    }, function (e) {
      var set = listeners.get(name);
      if (set) set.delete(id);
      throw e;
    });
  }

  function Channel() {
    var id = nextId++;
    this.onmessage = null;
    Object.defineProperty(this, 'id', { value: id, enumerable: true });
    channels.set(id, this);
  }
  Channel.prototype.toJSON = function () { return '__CHANNEL__:' + this.id; };

  function emit(name, payload) {
    var set = listeners.get(name);
    if (!set) return;
    set.forEach(function (fn) {
      try { fn(payload); } catch (e) { setTimeout(function () { throw e; }); }
    });
  }

  function deliver(id, payload) {
    var channel = channels.get(id);
    if (channel && typeof channel.onmessage === 'function') channel.onmessage(payload);
  }

  var api = Object.freeze({ invoke: invoke, listen: listen, Channel: Channel, _emit: emit, _deliver: deliver });
  Object.defineProperty(window, '__CORVANITE__', { value: api, writable: false, configurable: false, enumerable: false });
})();
)js";

}  // namespace

std::string script_interface_source(std::string_view invoke_key, const std::vector<std::string>& origins) {
  std::string source(kSource);
  // kSource holds each placeholder once. The key goes in first, and hex digits cannot form the
  // origins placeholder.
  const auto at = source.find("@KEY@");
  source.replace(at, 5, invoke_key);  // hex digits only: nothing to escape
  const auto list = source.find("@ORIGINS@");
  source.replace(list, 9, nlohmann::json(origins).dump());
  return source;
}

std::string emit_call(std::string_view event, std::string_view json_payload) {
  // The event name is JSON-escaped, but the payload is spliced in unchanged, so it must already be
  // JSON text. emit_call("ready", "{}") gives
  // window.__CORVANITE__&&window.__CORVANITE__._emit("ready",{});, which does nothing on pages
  // without the interface.
  return "window.__CORVANITE__&&window.__CORVANITE__._emit(" + nlohmann::json(std::string(event)).dump() + "," +
         std::string(json_payload) + ");";
}

std::string deliver_call(unsigned long long channel_id, std::string_view json_payload) {
  // The id is written as a decimal number, the same id a page Channel carries after the colon in
  // "__CHANNEL__:<id>".
  return "window.__CORVANITE__&&window.__CORVANITE__._deliver(" + std::to_string(channel_id) + "," +
         std::string(json_payload) + ");";
}

}  // namespace corvanite::platform
