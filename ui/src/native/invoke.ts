// The one way page code reaches a named native command or framework service.
// Until the bridge client is wired in, every call is refused as it is outside the desktop shell.
export function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  void cmd;
  void args;
  return Promise.reject(new Error("This works in the Quillmark desktop app."));
}
