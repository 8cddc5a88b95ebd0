// The first of the page's modules to run (main.tsx imports it before any other): asks for the
// plan's first listing while React, the design system and the views are still setting themselves up.
import { listTasks } from "../commandCall";
import { startFirstListing } from "../state/firstListing";

startFirstListing(listTasks);
