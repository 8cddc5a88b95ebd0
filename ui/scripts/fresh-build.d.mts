export function ensureFreshBuild(root: string, command?: string): void;
