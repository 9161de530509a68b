// The people list and the contact panel as a user works them in the journeys.
import { button, field, KEYS, text, toast } from "./user.mjs";

export const grid = `//*[@role="grid" and @aria-label="联系人"]`;
export const panel = `//*[@aria-label="联系人详情"]`;

export async function peopleView(u) {
  await u.click(button("人脉"));
  await u.see(grid);
}

/** Opens a contact from the people list, changes one field of its panel, leaves the field, closes. */
export async function edit(u, name, caption, value) {
  await peopleView(u);
  await u.click(text(name, grid));
  await u.type(field(caption, panel), value);
  await u.press(KEYS.tab);
  await u.see(toast("✓ 已保存"));
  await u.click(button("关闭", panel));
  await u.gone(panel);
}
