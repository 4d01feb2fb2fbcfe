#include "shell/commands/page_start_script.h"

#include <nlohmann/json.hpp>

#include "shell/commands/permission_check.h"

namespace tindrel::commands {

std::string page_start_script(std::string_view bridge_key) {
  // The reply is an envelope's text, {"ok": value} or {"err": value}, parsed
  // here rather than in the shell, so that a large value costs the page's
  // process and not the shell's main loop; a refusal rejects with the plain
  // value the shell sent rather than an Error object.
  // The channel's postMessage and JSON are bound before any page script runs,
  // so that a page script that replaces them never sees the key. The key is
  // added to the message text by hand: JSON.stringify would hand an object
  // holding it to any toJSON a page script put on Object.prototype.
  //
  // The web view places the script by a pattern that takes any port and any
  // letter case of the host: anywhere but our exact origin it stops at once,
  // before the key is anywhere a page could reach.
  const std::string origin = nlohmann::json(std::string(own_origin)).dump();
  return R"js((() => {
  'use strict';
  if (location.protocol + '//' + location.host !== )js" +
         origin + R"js() return;
  const channel = window.webkit.messageHandlers[')js" +
         std::string(bridge_channel) + R"js('];
  const post = channel.postMessage.bind(channel);
  const keyMember = ',"key":")js" +
         std::string(bridge_key) + R"js("}';
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const hasOwn = Object.prototype.hasOwnProperty;

  function invoke(name, args = {}, options) {
    let message;
    try {
      message = '{"name":' + stringify(name) + ',"args":' + stringify(args) + keyMember;
    } catch (error) {
      return Promise.reject(error);
    }
    return post(message).then((text) => {
      let reply;
      try {
        reply = parse(text);
      } catch {
        throw new Error('The command reply is not JSON.');
      }
      if (reply !== null && typeof reply === 'object' && hasOwn.call(reply, 'ok')) return reply.ok;
      throw reply !== null && typeof reply === 'object' ? reply.err : reply;
    });
  }

  // Events from the shell arrive through receive(), which calls the function
  // registered under the message's callback id. Each page starts its ids at a
  // random place, so that one meant for the page before never names one of its own.
  const callbacks = new Map();
  let nextCallback = (crypto.getRandomValues(new Uint32Array(1))[0] % 2 ** 20) * 2 ** 32 + 1;
  function callback(handler) {
    if (typeof handler !== 'function') throw new TypeError('A callback must be a function.');
    const id = nextCallback++;
    callbacks.set(id, handler);
    return id;
  }
  function forget(id) {
    callbacks.delete(id);
  }
  function receive(text) {
    let message;
    try {
      message = parse(text);
    } catch {
      return;
    }
    if (message === null || typeof message !== 'object') return;
    // An event comes once for all its listeners; each gets {event, id, payload}.
    const calls = Array.isArray(message.listeners)
      ? message.listeners.map(([handler, id]) => [
          handler,
          { event: message.event, id, payload: message.payload },
        ])
      : [[message.callback, message.payload]];
    for (const [handler, payload] of calls) {
      const call = callbacks.get(handler);
      if (!call) continue;
      try {
        call(payload);
      } catch (error) {
        setTimeout(() => {
          throw error;
        });
      }
    }
  }

  Object.defineProperty(window, '__TINDREL_BRIDGE__', {
    value: Object.freeze({ invoke, callback, forget, receive }),
    enumerable: false,
    configurable: false,
    writable: false,
  });

  const desktopProtocols = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', (event) => {
    // Command is Meta and Option is Alt.
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event
      .composedPath()
      .find((target) => target instanceof Node && target.nodeName.toUpperCase() === 'A');
    if (!anchor || !anchor.href || typeof anchor.href !== 'string') return;
    if (!(anchor.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    let url;
    try {
      url = new URL(anchor.href);
    } catch {
      return;
    }
    if (!desktopProtocols.includes(url.protocol)) return;
    event.preventDefault();
    invoke('plugin:opener|open_url', { url: url.toString() }).catch(() => {});
  });
})();
)js";
}

std::string page_push_script(std::string_view own_origin, std::string_view json_message) {
  // Runs in whatever page the view shows by then: `location` cannot be
  // replaced by a page, so only our own pages get the message.
  const std::string origin = nlohmann::json(std::string(own_origin)).dump();
  const std::string message = nlohmann::json(std::string(json_message))
                                  .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return "if (location.protocol + '//' + location.host === " + origin +
         ") window.__TINDREL_BRIDGE__.receive(" + message + ");";
}

}  // namespace tindrel::commands
