import { invoke, transformCallback, unregisterCallback } from "./invoke";

export interface NativeEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

// event name -> event id -> callback id of its handler
const listeners = new Map<string, Map<number, number>>();

function forget(event: string, eventId: number): void {
  const forEvent = listeners.get(event);
  const handlerId = forEvent?.get(eventId);
  if (handlerId === undefined) return;
  unregisterCallback(handlerId);
  forEvent!.delete(eventId);
  if (forEvent!.size === 0) listeners.delete(event);
}

/** Subscribes to a native event; resolves with the function that ends the subscription. */
export async function listen<T = unknown>(
  event: string,
  handler: (event: NativeEvent<T>) => void,
): Promise<() => Promise<void>> {
  const handlerId = transformCallback(handler);
  let eventId: number;
  try {
    eventId = await invoke<number>("event.listen", { event, target: { kind: "Any" }, handler: handlerId });
  } catch (error) {
    unregisterCallback(handlerId);
    throw error;
  }
  if (!listeners.has(event)) listeners.set(event, new Map());
  listeners.get(event)!.set(eventId, handlerId);
  return () => {
    // Drop the handler first, so an event already on its way finds no one.
    forget(event, eventId);
    return invoke<void>("event.unlisten", { event, eventId });
  };
}
