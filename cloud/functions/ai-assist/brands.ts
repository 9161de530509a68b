// Large companies people meet most, by industry: in Chinese and in Latin spelling, lower case.
// A company named here is placed by its name before any keyword in it is read (a bank's "cloud"
// team is still a bank; a company called "Meta" is no metal works).
export const BRANDS: Readonly<Record<string, readonly string[]>> = {
  金融: [
    ..."工商银行 建设银行 农业银行 中国银行 招商银行 交通银行 中信 平安 蚂蚁 支付宝 中金 高盛 摩根 花旗 汇丰 渣打 贝莱德 黑石 红杉 高瓴 友邦 瑞银".split(
      " ",
    ),
    ..."goldman sachs|jpmorgan|j.p. morgan|morgan stanley|citi|citigroup|citibank|hsbc|standard chartered|blackrock|blackstone|sequoia|visa|mastercard|paypal|american express|ubs|barclays|allianz|axa|bnp paribas|santander|ant group".split(
      "|",
    ),
  ],
  互联网: [
    ..."腾讯 阿里巴巴 阿里云 阿里 百度 字节跳动 抖音 美团 京东 拼多多 网易 小米 华为 快手 滴滴 携程 哔哩哔哩 小红书 微软 谷歌 苹果公司 亚马逊 英伟达 英特尔 三星 甲骨文 领英".split(
      " ",
    ),
    ..."tencent|alibaba|alibaba cloud|baidu|bytedance|tiktok|meituan|jd.com|pinduoduo|temu|netease|xiaomi|huawei|kuaishou|didi|trip.com|bilibili|microsoft|google|alphabet|apple|amazon|aws|meta|facebook|instagram|netflix|openai|anthropic|nvidia|intel|amd|ibm|oracle|salesforce|adobe|sap|cisco|uber|airbnb|linkedin|samsung|spotify|shopify|stripe".split(
      "|",
    ),
  ],
  消费零售: [
    ..."可口可乐 百事 宝洁 联合利华 耐克 阿迪达斯 星巴克 麦当劳 肯德基 雀巢 欧莱雅 茅台 五粮液 伊利 蒙牛 优衣库 宜家 沃尔玛 家乐福 路易威登 安踏 李宁 农夫山泉 海底捞 瑞幸".split(
      " ",
    ),
    ..."coca-cola|pepsico|pepsi|procter & gamble|p&g|unilever|nike|adidas|starbucks|mcdonald's|kfc|nestlé|nestle|l'oréal|l'oreal|walmart|costco|carrefour|ikea|uniqlo|zara|inditex|h&m|lvmh|louis vuitton|danone|heineken|ab inbev".split(
      "|",
    ),
  ],
  制造业: [
    ..."特斯拉 比亚迪 宁德时代 丰田 大众汽车 宝马 奔驰 西门子 博世 富士康 海尔 美的 格力 联想".split(" "),
    ..."tesla|byd|catl|toyota|volkswagen|bmw|mercedes-benz|siemens|bosch|foxconn|haier|midea|lenovo|general electric|honda|ford|boeing|airbus|3m|basf".split(
      "|",
    ),
  ],
  能源: [
    ..."中石油 中石化 中海油 国家电网 南方电网 隆基".split(" "),
    ..."shell|bp|exxonmobil|exxon|chevron|totalenergies|petrochina|sinopec|saudi aramco".split("|"),
  ],
  咨询: [
    ..."麦肯锡 波士顿咨询 贝恩 德勤 普华永道 安永 毕马威 埃森哲 罗兰贝格".split(" "),
    ..."mckinsey|boston consulting|bcg|bain|deloitte|pwc|pricewaterhousecoopers|ernst & young|ey|kpmg|accenture|roland berger".split(
      "|",
    ),
  ],
  传媒: [
    ..."新华社 人民日报 央视 湖南卫视 迪士尼 彭博".split(" "),
    ..."bbc|cnn|reuters|bloomberg|disney|the new york times|financial times|warner bros".split("|"),
  ],
};
