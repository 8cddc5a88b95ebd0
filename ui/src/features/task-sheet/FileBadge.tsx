import { fileBadgeLook } from "./sheetModel";

export interface FileBadgeProps {
  extension: string;
  /** The square's side in pixels. */
  size?: number;
}

/**
 * A coloured tile with the extension's first letters. Drawn as a picture, so that its size and
 * colour are attributes of the drawing; the style sheet rounds it and sets the letters' type.
 */
export function FileBadge({ extension, size = 40 }: FileBadgeProps) {
  const { text, colour, fontSize } = fileBadgeLook(extension, size);
  return (
    <svg className="file-badge" width={size} height={size} viewBox={`0 0 ${size} ${size}`} aria-hidden="true">
      <rect width={size} height={size} fill={colour} />
      <rect className="file-badge-edge" y={size - 2} width={size} height={2} />
      <text x="50%" y="50%" textAnchor="middle" dominantBaseline="central" fontSize={fontSize}>
        {text}
      </text>
    </svg>
  );
}
