// A module the files do not mock: it holds whatever owner.ts was when it was evaluated.
import { owner } from "./owner";

export const ownerSeen = () => owner;
