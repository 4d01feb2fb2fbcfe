// Shell pages only: every screen is drawn in the web view.
export const prerender = true;
export const ssr = false;
