// A contact's tag as a pill; a click opens the list of tags, a way to remove the tag and a form
// that creates a tag and assigns it at once.
import { useEffect, useLayoutEffect, useRef, useState } from "react";

import type { Category } from "../../data/records";
import { useT } from "../../i18n";
import { ColourDots } from "./ColourDots";
import { DEFAULT_TAG_COLOR, pillLook, tagDisplayName } from "./tagRules";
import { tint } from "../../theme/contactColours";
import "./tags.css";

export interface TagPickerProps {
  value: string | null;
  categories: readonly Category[];
  catColor: Readonly<Record<string, string>>;
  onChange: (tagId: string | null) => void;
  onCreate?: (name: string, color: string) => Promise<Category | null>;
  size?: "small" | "medium";
}

// Room the drop-down needs below the pill before it opens upwards instead (near the bottom of
// the window, as in the selection bar, it would otherwise be cut off).
const ROOM_BELOW = 320;

export function TagPicker(props: TagPickerProps) {
  const { value, categories, catColor, onCreate, size = "small" } = props;
  const { t } = useT();
  const [open, setOpen] = useState(false);
  const [upwards, setUpwards] = useState(false);
  const [formOpen, setFormOpen] = useState(false);
  const [draft, setDraft] = useState("");
  const [colour, setColour] = useState<string>(DEFAULT_TAG_COLOR);
  const [creating, setCreating] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const busy = useRef(false);
  // A creation answers later: it assigns through the owner's latest callback.
  const latest = useRef(props);
  useLayoutEffect(() => {
    latest.current = props;
  });
  // A picker taken away meanwhile (the selection bar cancelled) assigns nothing when it answers.
  const shown = useRef(false);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);

  useEffect(() => {
    if (!open) return;
    const away = (e: MouseEvent) => {
      if (!root.current?.contains(e.target as Node)) {
        setOpen(false);
        setFormOpen(false);
      }
    };
    document.addEventListener("mousedown", away);
    return () => document.removeEventListener("mousedown", away);
  }, [open]);

  const toggle = () => {
    if (!open && root.current) {
      const r = root.current.getBoundingClientRect();
      const below = window.innerHeight - r.bottom;
      setUpwards(below < ROOM_BELOW && r.top > below);
    }
    setOpen(!open);
  };

  const choose = (id: string | null) => {
    setOpen(false);
    setFormOpen(false);
    props.onChange(id);
  };

  const create = async () => {
    const name = draft.trim();
    if (!name || !onCreate || busy.current) return;
    busy.current = true;
    setCreating(true);
    const tag = await onCreate(name, colour);
    busy.current = false;
    if (!shown.current) return;
    setCreating(false);
    if (!tag) return; // the form keeps its text for another try
    latest.current.onChange(tag.id);
    setOpen(false);
    setFormOpen(false);
    setDraft("");
    setColour(DEFAULT_TAG_COLOR);
  };

  const colourOf = (tag: Category) => catColor[tag.id] ?? tag.color;
  const look = pillLook(value, categories);
  const pillColour = look.kind === "tag" ? colourOf(look.tag) : null;

  return (
    // Clicks inside the picker are its own: the row or card around it never sees them.
    <div className={`tag-picker ${size}`} ref={root} onClick={(e) => e.stopPropagation()}>
      <button
        type="button"
        className={`tag-pill transition ${look.kind}`}
        style={pillColour ? { background: tint(pillColour, 13), color: pillColour } : undefined}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={toggle}
      >
        {look.kind === "none" ? (
          `＋ ${t("tags.assign")}`
        ) : (
          <>
            <span className="tag-dot" />
            <span className="tag-pill-name">{look.kind === "tag" ? tagDisplayName(look.tag, t) : "—"}</span>
          </>
        )}
      </button>
      {open && (
        <div className={`tag-menu glass-strong fade-up${upwards ? " up" : ""}`} role="menu">
          <div className="tag-menu-tags">
            {categories.map((tag) => (
              <button
                key={tag.id}
                type="button"
                role="menuitemradio"
                aria-checked={tag.id === value}
                className={`tag-entry transition${tag.id === value ? " current" : ""}`}
                onClick={() => choose(tag.id)}
              >
                <span className="tag-entry-dot" style={{ background: colourOf(tag) }} />
                <span className="tag-entry-name">{tagDisplayName(tag, t)}</span>
              </button>
            ))}
          </div>
          {value && (
            <button
              type="button"
              role="menuitem"
              className="tag-entry tag-clear transition"
              onClick={() => choose(null)}
            >
              ✕ {t("tags.clear")}
            </button>
          )}
          {onCreate && !formOpen && (
            <button
              type="button"
              role="menuitem"
              className="tag-entry tag-new transition"
              onClick={() => setFormOpen(true)}
            >
              ＋ {t("tags.new")}
            </button>
          )}
          {onCreate && formOpen && (
            <div className="tag-form">
              <input
                className="tag-form-name"
                value={draft}
                placeholder={t("tags.form.name")}
                aria-label={t("tags.form.name")}
                autoFocus
                onChange={(e) => setDraft(e.target.value)}
                onKeyDown={(e) => {
                  if (e.key === "Enter" && !e.nativeEvent.isComposing) void create();
                  // The drop-down stays; the workspace's own Escape rule still applies.
                  else if (e.key === "Escape") setFormOpen(false);
                }}
              />
              <ColourDots chosen={colour} size="large" ring="space-700" onChoose={setColour} />
              <button
                type="button"
                className="tag-form-create gold-fill"
                disabled={creating || draft.trim() === ""}
                onClick={() => void create()}
              >
                {t(creating ? "tags.form.creating" : "tags.form.create")}
              </button>
            </div>
          )}
        </div>
      )}
    </div>
  );
}
