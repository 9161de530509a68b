// One linter for every script in the tree: type-aware rules for TypeScript (promises that are
// forgotten or handed where a plain function is expected are the faults we meet most), the hook
// rules for the interface, and the recommended rules for plain JavaScript.
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

export default tseslint.config(
  {
    ignores: [
      "**/node_modules/",
      "build/",
      "ui/dist/",
      "cloud/dist/",
      "ui/test-results/",
      "ui/playwright-report/",
      ".kithra-cloud/",
    ],
  },
  js.configs.recommended,
  {
    files: ["**/*.{js,mjs}"],
    languageOptions: { globals: { ...globals.node } },
  },
  {
    // Runs in the page before the interface, not in Node.
    files: ["host/core/ipc/start_script.js", "ui/public/*.js"],
    languageOptions: { sourceType: "script", globals: { ...globals.browser, __KITHRA_CONFIG__: "readonly" } },
  },
  {
    files: ["**/*.{ts,tsx}"],
    extends: [tseslint.configs.recommendedTypeChecked],
    languageOptions: {
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
    rules: {
      "@typescript-eslint/no-floating-promises": "error",
      "@typescript-eslint/no-misused-promises": "error",
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
      // Off: an async function that does not await keeps the promise shape of the interface it
      // implements (data sources, stores, test doubles); nothing goes wrong for the lack of one.
      "@typescript-eslint/require-await": "off",
      // Off: the official cloud client's status values are enums of documented strings, and
      // comparing them with those strings is how the client is meant to be used.
      "@typescript-eslint/no-unsafe-enum-comparison": "off",
    },
  },
  {
    // Off in tests: the host's command bridge rejects with plain text, and tests play it.
    files: ["**/*.test.{ts,tsx}", "**/tests/**/*.ts", "ui/e2e/**/*.ts"],
    // The no-unsafe family: tests read untyped JSON off the wire on purpose, and the assertions
    // on it are the check; the product code keeps these rules.
    rules: {
      "@typescript-eslint/prefer-promise-reject-errors": "off",
      "@typescript-eslint/no-unsafe-argument": "off",
      "@typescript-eslint/no-unsafe-assignment": "off",
      "@typescript-eslint/no-unsafe-call": "off",
      "@typescript-eslint/no-unsafe-member-access": "off",
      "@typescript-eslint/no-unsafe-return": "off",
    },
  },
  {
    // The cloud's tests and tools are type-checked by a config of their own, not the build's.
    files: ["cloud/**/*.ts"],
    languageOptions: {
      parserOptions: {
        projectService: false,
        project: "./cloud/tsconfig.tests.json",
        tsconfigRootDir: import.meta.dirname,
      },
    },
  },
  {
    // Page script in benchmarks: functions handed to the browser run there, not in Node.
    files: ["bench/*.mjs"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  {
    // The interface's layers: the data layer and the rules on contact cards know nothing of the
    // screens, the app's root or React; the screens build on them, never the other way round.
    files: ["ui/src/data/**/*.ts", "ui/src/cards/**/*.ts"],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          patterns: [
            {
              group: ["**/workspace/**", "**/account/**", "**/app/**", "react", "react-dom", "react/*"],
              message: "The data layer and the card rules stay apart from the interface.",
            },
            {
              // The catalogue's index brings its React hook along; take the plain modules.
              regex: "/i18n(/index|/useT)?$",
              message: "Import the catalogue's plain modules (catalogue, messages, store), not its React hook.",
            },
          ],
        },
      ],
    },
  },
  {
    // The features never reach back into the app's root, and the workspace may show the sign-in
    // screen but not the other way round.
    files: ["ui/src/workspace/**/*.{ts,tsx}"],
    rules: {
      "no-restricted-imports": [
        "error",
        { patterns: [{ group: ["**/app/**"], message: "The app's root builds on the features, not the other way." }] },
      ],
    },
  },
  {
    // The screens reach the data layer through the workspace store: a component may use the
    // records' types and helpers, nothing that reads or writes. The workspace's root component is
    // where the store is made, and so the one that names the data source.
    files: ["ui/src/workspace/**/*.tsx"],
    ignores: ["ui/src/workspace/Workspace.tsx", "**/*.test.tsx"],
    rules: {
      "@typescript-eslint/no-restricted-imports": [
        "error",
        {
          patterns: [
            {
              group: ["**/data/*", "**/data/**", "!**/data/records"],
              allowTypeImports: true,
              message: "A screen reaches the data layer through the workspace store.",
            },
          ],
        },
      ],
    },
  },
  {
    files: ["ui/src/account/**/*.{ts,tsx}"],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          patterns: [
            {
              group: ["**/app/**", "**/workspace/**"],
              message: "Sign-in stands on its own: the app's root joins it to the workspace.",
            },
          ],
        },
      ],
    },
  },
  {
    files: ["ui/src/**/*.{ts,tsx}"],
    plugins: { "react-hooks": reactHooks },
    rules: reactHooks.configs.recommended.rules,
  },
);
