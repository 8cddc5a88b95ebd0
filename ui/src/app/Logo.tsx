import { useId } from "react";
import { appInfo } from "../state/appState";
import { joinClasses } from "../design";

/** The page icon drawn inline; its gradient ids are unique per instance. */
export function LogoMark({ size = 28, title }: { size?: number; title?: string }) {
  const id = useId().replace(/:/g, "");
  const fill = `${id}-fill`;
  const shine = `${id}-shine`;
  const labelled = title ? { role: "img", "aria-label": title } : { "aria-hidden": true };
  return (
    <svg width={size} height={size} viewBox="0 0 512 512" {...labelled}>
      {title ? <title>{title}</title> : null}
      <defs>
        <linearGradient id={fill} x1="64" y1="40" x2="448" y2="472" gradientUnits="userSpaceOnUse">
          <stop offset="0" stopColor="#6fe0c2" />
          <stop offset=".55" stopColor="#1f9e86" />
          <stop offset="1" stopColor="#0d4f4a" />
        </linearGradient>
        <radialGradient id={shine} cx="170" cy="110" r="300" gradientUnits="userSpaceOnUse">
          <stop offset="0" stopColor="#fff" stopOpacity=".35" />
          <stop offset="1" stopColor="#fff" stopOpacity="0" />
        </radialGradient>
      </defs>
      <rect x="16" y="16" width="480" height="480" rx="112" fill={`url(#${fill})`} />
      <rect x="16" y="16" width="480" height="480" rx="112" fill={`url(#${shine})`} />
      <rect x="112" y="132" width="288" height="260" rx="44" fill="#f7f4ec" />
      <path d="M156 132h200a44 44 0 0 1 44 44v20H112v-20a44 44 0 0 1 44-44z" fill="#0c3b38" />
      <path d="M184 104v54M328 104v54" stroke="#f7f4ec" strokeWidth="26" strokeLinecap="round" />
      <polyline
        points="190,292 238,338 326,246"
        fill="none"
        stroke="#1f9e86"
        strokeWidth="30"
        strokeLinecap="round"
        strokeLinejoin="round"
      />
    </svg>
  );
}

/** The mark and the product name; when collapsible, the name hides with the sidebar's labels. */
export function Logo({ size = 28, collapsible = false }: { size?: number; collapsible?: boolean }) {
  return (
    <span className="logo">
      <LogoMark size={size} />
      <span
        className={joinClasses("logo-word", collapsible && "ws-label")}
        style={{ fontSize: Math.round(size * 0.66) }}
      >
        {appInfo.name}
      </span>
    </span>
  );
}
