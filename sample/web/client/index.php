<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>注册帐号</title>
<style>
html, body { margin: 0; height: 100%; overflow: hidden; }
body { background: #2f7d4f; color: #ffffff; font: 15px/1.6 "AR PL UMing CN", "WenQuanYi Zen Hei", sans-serif; }
h1 { margin: 0; padding: 24px 24px 8px; font-size: 24px; }
p { margin: 0; padding: 4px 24px; }
.what { color: #ffe08a; }
</style>
</head>
<body>
<h1>注册帐号</h1>
<p class="what">示例数据的注册页</p>
<p>The sample's account registration page, served by the loopback world.</p>
<p>示例世界的帐号都已经准备好了。</p>
</body>
</html>
