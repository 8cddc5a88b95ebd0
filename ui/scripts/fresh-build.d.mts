export function ensureFreshBuild(root: string): void;
