import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { LogoMark } from "./Logo";

describe("LogoMark", () => {
  it("gives each instance its own gradients, so several logos can stand on one page", () => {
    const { container } = render(
      <>
        <LogoMark />
        <LogoMark size={40} title="Quillmark" />
      </>,
    );
    const ids = [...container.querySelectorAll("linearGradient, radialGradient")].map((g) => g.id);
    expect(new Set(ids).size).toBe(4);
    for (const svg of container.querySelectorAll("svg")) {
      const own = [...svg.querySelectorAll("linearGradient, radialGradient")].map((g) => `url(#${g.id})`);
      const fills = [...svg.querySelectorAll("rect[fill^=url]")].map((r) => r.getAttribute("fill"));
      expect(fills).toEqual(own);
    }
    expect(screen.getByRole("img", { name: "Quillmark" })).toHaveAttribute("width", "40");
    expect(container.querySelector("svg")).toHaveAttribute("aria-hidden", "true");
  });
});
