// Set by vite.config.ts from TINDREL_BUILD_TYPE at build time.
declare const __TINDREL_BUILD_TYPE__: 'development' | 'production';
