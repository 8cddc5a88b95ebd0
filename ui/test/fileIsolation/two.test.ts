import { vi } from "vitest";
import { ownerSeen } from "./ownerSeen";
import { ownStateCases } from "./ownState";

vi.mock("./owner", () => ({ owner: "two" }));

ownStateCases("two", ownerSeen);
