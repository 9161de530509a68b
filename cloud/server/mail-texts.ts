// The two mails the server sends (the sign-up confirmation link and the password-reset code), in
// the ten languages of the interface, each as plain text and as HTML.

export const MAIL_LANGS = ["zh", "zh-TW", "en", "ja", "ko", "es", "fr", "de", "pt", "ru"] as const;
export type MailLang = (typeof MAIL_LANGS)[number];

export interface MailContent {
  subject: string;
  text: string;
  html: string;
}

interface Texts {
  confirmSubject: string;
  confirmIntro: string;
  confirmButton: string;
  confirmNote: string;
  resetSubject: string;
  resetIntro: string;
  resetNote: string;
}

const TEXTS: Record<MailLang, Texts> = {
  zh: {
    confirmSubject: "Kithra：请确认你的邮箱",
    confirmIntro: "欢迎使用 Kithra。打开下面的链接即可完成注册：",
    confirmButton: "确认邮箱",
    confirmNote: "链接 24 小时内有效。如果不是你本人注册，请忽略这封邮件。",
    resetSubject: "Kithra：密码重置验证码",
    resetIntro: "你的 Kithra 密码重置验证码是：",
    resetNote: "验证码 1 小时内有效，只能使用一次。如果不是你本人操作，请忽略这封邮件。",
  },
  "zh-TW": {
    confirmSubject: "Kithra：請確認你的電子郵件",
    confirmIntro: "歡迎使用 Kithra。開啟下面的連結即可完成註冊：",
    confirmButton: "確認電子郵件",
    confirmNote: "連結 24 小時內有效。如果不是你本人註冊，請忽略這封郵件。",
    resetSubject: "Kithra：密碼重設驗證碼",
    resetIntro: "你的 Kithra 密碼重設驗證碼是：",
    resetNote: "驗證碼 1 小時內有效，只能使用一次。如果不是你本人操作，請忽略這封郵件。",
  },
  en: {
    confirmSubject: "Kithra: please confirm your email address",
    confirmIntro: "Welcome to Kithra. Open this link to finish signing up:",
    confirmButton: "Confirm email address",
    confirmNote: "The link works for 24 hours. If you did not sign up, ignore this email.",
    resetSubject: "Kithra: your password reset code",
    resetIntro: "Your Kithra password reset code is:",
    resetNote: "The code works for 1 hour and only once. If you did not ask for it, ignore this email.",
  },
  ja: {
    confirmSubject: "Kithra：メールアドレスの確認",
    confirmIntro: "Kithra へようこそ。次のリンクを開くと登録が完了します：",
    confirmButton: "メールアドレスを確認",
    confirmNote: "リンクの有効期限は 24 時間です。登録した覚えがない場合は、このメールを無視してください。",
    resetSubject: "Kithra：パスワード再設定コード",
    resetIntro: "Kithra のパスワード再設定コード：",
    resetNote: "コードの有効期限は 1 時間で、一度だけ使えます。心当たりがない場合は、このメールを無視してください。",
  },
  ko: {
    confirmSubject: "Kithra: 이메일 주소를 확인해 주세요",
    confirmIntro: "Kithra에 오신 것을 환영합니다. 아래 링크를 열면 가입이 완료됩니다:",
    confirmButton: "이메일 확인",
    confirmNote: "링크는 24시간 동안 유효합니다. 직접 가입하지 않았다면 이 메일을 무시하세요.",
    resetSubject: "Kithra: 비밀번호 재설정 코드",
    resetIntro: "Kithra 비밀번호 재설정 코드:",
    resetNote: "코드는 1시간 동안 한 번만 사용할 수 있습니다. 요청하지 않았다면 이 메일을 무시하세요.",
  },
  es: {
    confirmSubject: "Kithra: confirma tu correo electrónico",
    confirmIntro: "Te damos la bienvenida a Kithra. Abre este enlace para terminar el registro:",
    confirmButton: "Confirmar correo",
    confirmNote: "El enlace es válido durante 24 horas. Si no te has registrado, ignora este correo.",
    resetSubject: "Kithra: tu código para restablecer la contraseña",
    resetIntro: "Tu código para restablecer la contraseña de Kithra es:",
    resetNote: "El código es válido durante 1 hora y una sola vez. Si no lo has pedido, ignora este correo.",
  },
  fr: {
    confirmSubject: "Kithra : confirmez votre adresse e-mail",
    confirmIntro: "Bienvenue sur Kithra. Ouvrez ce lien pour terminer l’inscription :",
    confirmButton: "Confirmer l’adresse",
    confirmNote: "Le lien est valable 24 heures. Si vous ne vous êtes pas inscrit, ignorez cet e-mail.",
    resetSubject: "Kithra : votre code de réinitialisation du mot de passe",
    resetIntro: "Votre code de réinitialisation du mot de passe Kithra :",
    resetNote: "Le code est valable 1 heure, une seule fois. Si vous ne l’avez pas demandé, ignorez cet e-mail.",
  },
  de: {
    confirmSubject: "Kithra: Bitte bestätige deine E-Mail-Adresse",
    confirmIntro: "Willkommen bei Kithra. Öffne diesen Link, um die Registrierung abzuschließen:",
    confirmButton: "E-Mail-Adresse bestätigen",
    confirmNote: "Der Link gilt 24 Stunden. Wenn du dich nicht registriert hast, ignoriere diese E-Mail.",
    resetSubject: "Kithra: Dein Code zum Zurücksetzen des Passworts",
    resetIntro: "Dein Code zum Zurücksetzen des Kithra-Passworts lautet:",
    resetNote: "Der Code gilt 1 Stunde und nur einmal. Wenn du ihn nicht angefordert hast, ignoriere diese E-Mail.",
  },
  pt: {
    confirmSubject: "Kithra: confirme o seu e-mail",
    confirmIntro: "Boas-vindas ao Kithra. Abra este link para concluir o cadastro:",
    confirmButton: "Confirmar e-mail",
    confirmNote: "O link vale por 24 horas. Se não foi você quem se cadastrou, ignore este e-mail.",
    resetSubject: "Kithra: o seu código para redefinir a senha",
    resetIntro: "O seu código para redefinir a senha do Kithra é:",
    resetNote: "O código vale por 1 hora e uma única vez. Se não foi você quem pediu, ignore este e-mail.",
  },
  ru: {
    confirmSubject: "Kithra: подтвердите адрес электронной почты",
    confirmIntro: "Добро пожаловать в Kithra. Откройте эту ссылку, чтобы завершить регистрацию:",
    confirmButton: "Подтвердить адрес",
    confirmNote: "Ссылка действует 24 часа. Если вы не регистрировались, просто проигнорируйте это письмо.",
    resetSubject: "Kithra: код для сброса пароля",
    resetIntro: "Ваш код для сброса пароля Kithra:",
    resetNote: "Код действует 1 час и только один раз. Если вы его не запрашивали, проигнорируйте это письмо.",
  },
};

/**
 * The language a request names in Accept-Language, as the interface sends its own choice there:
 * the first listed tag (by weight) that one of the ten languages answers; Simplified Chinese else.
 */
export function mailLang(header: string | undefined): MailLang {
  const tags = (header ?? "")
    .split(",")
    .map((part, i) => {
      const [tag, ...params] = part.trim().split(";");
      const q = params.map((p) => /^\s*q=([0-9.]+)\s*$/.exec(p)).find(Boolean);
      return { tag: tag.trim().toLowerCase(), q: q ? Number(q[1]) : 1, i };
    })
    .filter((t) => t.tag && t.q > 0)
    .sort((a, b) => b.q - a.q || a.i - b.i);
  for (const { tag } of tags) {
    const [primary, ...rest] = tag.split("-");
    if (primary === "zh") {
      const traditional = rest.some((r) => r === "hant" || r === "tw" || r === "hk" || r === "mo");
      return traditional ? "zh-TW" : "zh";
    }
    const found = MAIL_LANGS.find((l) => l === primary);
    if (found) return found;
  }
  return "zh";
}

const escapeHtml = (s: string) =>
  s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");

function page(lang: MailLang, body: string): string {
  return (
    `<!doctype html><html lang="${lang}"><head><meta charset="utf-8"><title>Kithra</title></head>` +
    `<body style="margin:0;padding:32px;background:#f6f4ef;font:15px/1.6 sans-serif;color:#1a1206">` +
    `<div style="max-width:480px;margin:0 auto;background:#fff;border-radius:16px;padding:28px">` +
    `<p style="margin:0 0 16px;font-size:20px;font-weight:bold">Kithra</p>${body}</div></body></html>`
  );
}

export function confirmationMail(lang: MailLang, link: string): MailContent {
  const t = TEXTS[lang];
  return {
    subject: t.confirmSubject,
    text: `${t.confirmIntro}\n${link}\n\n${t.confirmNote}`,
    html: page(
      lang,
      `<p>${escapeHtml(t.confirmIntro)}</p>` +
        `<p><a href="${escapeHtml(link)}" style="display:inline-block;padding:10px 18px;border-radius:10px;` +
        `background:#d4a64a;color:#1a1206;text-decoration:none;font-weight:bold">${escapeHtml(t.confirmButton)}</a></p>` +
        `<p style="word-break:break-all;font-size:12px;color:#6b6253">${escapeHtml(link)}</p>` +
        `<p style="font-size:13px;color:#6b6253">${escapeHtml(t.confirmNote)}</p>`,
    ),
  };
}

export function resetCodeMail(lang: MailLang, code: string): MailContent {
  const t = TEXTS[lang];
  return {
    subject: t.resetSubject,
    text: `${t.resetIntro}${t.resetIntro.endsWith("：") ? "" : " "}${code}\n\n${t.resetNote}`,
    html: page(
      lang,
      `<p>${escapeHtml(t.resetIntro)}</p>` +
        `<p style="font-size:28px;font-weight:bold;letter-spacing:0.2em">${escapeHtml(code)}</p>` +
        `<p style="font-size:13px;color:#6b6253">${escapeHtml(t.resetNote)}</p>`,
    ),
  };
}
