#include "shell/commands/page_start_script.h"

namespace tindrel::commands {

std::string page_start_script(std::string_view bridge_key) {
  // The reply is an envelope, {ok: value} or {err: value}, so that a refusal
  // rejects with the plain value the shell sent rather than an Error object.
  // JSON is captured before any page script can replace it.
  return R"js((() => {
  'use strict';
  const channel = window.webkit.messageHandlers[')js" +
         std::string(bridge_channel) + R"js('];
  const key = ')js" +
         std::string(bridge_key) + R"js(';
  const stringify = JSON.stringify;
  const hasOwn = Object.prototype.hasOwnProperty;

  function invoke(name, args = {}, options) {
    let message;
    try {
      message = stringify({ name, args, key });
    } catch (error) {
      return Promise.reject(error);
    }
    return channel.postMessage(message).then((reply) => {
      if (reply !== null && typeof reply === 'object' && hasOwn.call(reply, 'ok')) return reply.ok;
      throw reply !== null && typeof reply === 'object' ? reply.err : reply;
    });
  }

  Object.defineProperty(window, '__TINDREL_BRIDGE__', {
    value: Object.freeze({ invoke }),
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

}  // namespace tindrel::commands
