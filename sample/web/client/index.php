<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>注册帐号</title>
<link rel="stylesheet" href="/sample.css">
</head>
<body class="large register">
<h1>注册帐号</h1>
<p class="what">示例数据的注册页</p>
<p>The sample's account registration page, served by the loopback world.</p>
<p>示例世界的帐号都已经准备好了。</p>
</body>
</html>
