// Lint checks the page's layers: the shared pieces (design, theme, tasks, the command client and the
// record types) <- state <- features <- app. A view never reaches into another view or the root;
// only the command client reaches the native bridge and the in-page demo; test helpers serve tests.
import boundaries from "eslint-plugin-boundaries";
import tseslint from "typescript-eslint";

const element = (...types) => ({ to: { element: { types } } });

export default [
  { ignores: ["dist/**", "node_modules/**", "test-results/**"] },
  {
    files: ["src/**/*.{ts,tsx}", "test/**/*.{ts,tsx}"],
    languageOptions: { parser: tseslint.parser },
    plugins: { boundaries },
    settings: {
      "import/resolver": { node: { extensions: [".ts", ".tsx", ".js", ".mjs"] } },
      // Single files are elements of their own (mode "full"), which the plugin keeps as a legacy form.
      "boundaries/legacy-warnings": false,
      "boundaries/include": ["src/**/*", "test/**/*"],
      "boundaries/elements": [
        { type: "native", pattern: "src/native" },
        { type: "demo", pattern: ["src/demo.ts", "src/demo.test.ts"], mode: "full" },
        { type: "commands", pattern: ["src/commands.ts", "src/commandCall.ts", "src/planWrites.ts", "src/draftWrites.ts", "src/commands.test.ts", "src/planWrites.test.ts"], mode: "full" },
        { type: "shared", pattern: ["src/design", "src/theme", "src/tasks"] },
        { type: "shared", pattern: ["src/types.ts", "src/records.ts", "src/records.test.ts", "src/dates.ts", "src/dates.test.ts", "src/updates.ts", "src/updates.test.ts", "src/restarting.ts"], mode: "full" },
        { type: "state", pattern: "src/state" },
        { type: "feature", pattern: "src/features/*" },
        { type: "app", pattern: "src/app" },
        { type: "app", pattern: "src/main.tsx", mode: "full" },
        { type: "test-helpers", pattern: "test" },
      ],
      "boundaries/files": [{ pattern: "**/*.test.{ts,tsx}", category: "test" }],
    },
    rules: {
      "boundaries/no-unknown-files": "error",
      "boundaries/dependencies": [
        "error",
        {
          default: "disallow",
          message: "{{ from.element.types }} may not import {{ to.element.types }}",
          policies: [
            { from: { element: { type: "native" } }, allow: element("native", "shared") },
            { from: { element: { type: "demo" } }, allow: element("demo", "shared") },
            { from: { element: { type: "commands" } }, allow: element("commands", "native", "demo", "shared") },
            { from: { element: { type: "shared" } }, allow: element("shared", "commands") },
            { from: { element: { type: "state" } }, allow: element("shared", "commands", "state") },
            { from: { element: { type: "feature" } }, allow: element("shared", "commands", "state") },
            { from: { element: { type: "app" } }, allow: element("shared", "commands", "state", "feature", "app") },
            // Test helpers stand in for the command client and the state; tests may use them.
            { from: { element: { type: "test-helpers" } }, allow: element("test-helpers", "shared", "commands", "state", "feature") },
            { from: { file: { categories: "test" } }, allow: element("test-helpers") },
          ],
        },
      ],
    },
  },
];
