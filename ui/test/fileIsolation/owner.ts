// Each file of this folder mocks this module with its own name.
export const owner = "nobody";
