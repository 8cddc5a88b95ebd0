/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

export default defineConfig({
  plugins: [react()],
  build: {
    // The page runs in a current WebKit: keep light-dark(), color-mix() and cascade layers as written.
    target: ["safari18", "chrome123"],
    cssTarget: ["safari18", "chrome123"],
    // The executable embeds every built file; one sheet, no split CSS.
    cssCodeSplit: false,
    assetsInlineLimit: 0,
    modulePreload: false,
    rollupOptions: {
      output: {
        entryFileNames: "assets/index-[hash].js",
        chunkFileNames: "assets/index-[hash].js",
        assetFileNames: "assets/index-[hash][extname]",
      },
    },
  },
  test: {
    environment: "jsdom",
    globals: true,
    // In this order: the page's modules are evaluated anew before setup.ts imports any of them.
    setupFiles: ["./test/fileOwnState.ts", "./test/setup.ts"],
    sequence: { setupFiles: "list" },
    // Each file runs in a fresh context of its own, in workers that are started once: less than half
    // the CPU of a new thread or process per file, most of it spent setting up the DOM and the
    // imports. With one worker (two cores, or --maxWorkers=1) the pool gives all files one context:
    // test/fileOwnState.ts makes each of them start as it would alone.
    pool: "vmForks",
    include: ["src/**/*.test.{ts,tsx}", "test/**/*.test.{ts,tsx}"],
    // A limit only stops a test or hook that hangs: on two cores shared with builds and busy loops
    // a case that types a form took over 20 s, which must not fail it. One limit for all: a file
    // of its own sets none.
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
