# 更新日期:2008-12-30 Talmira http://www.talmira.example/
/ ip route  
add dst-address=58.16.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=58.17.0.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=58.17.128.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=58.18.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=58.19.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=58.20.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=58.21.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=58.22.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=58.144.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=58.240.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=58.242.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=58.244.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=58.246.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=58.248.0.0/13 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=60.0.0.0/13 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=60.8.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=60.10.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=60.11.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=60.12.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=60.13.0.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=60.13.64.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=60.13.128.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=60.14.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=60.16.0.0/13 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=60.24.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=60.28.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=60.30.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=60.31.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=60.208.0.0/13 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=60.216.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=60.218.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=60.220.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.48.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.52.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.54.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.55.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.133.0.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.134.96.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.134.128.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.134.192.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.135.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.136.0.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.136.64.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.137.128.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.138.0.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.138.64.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.139.128.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.148.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.156.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.158.0.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.158.128.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.159.0.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.161.0.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.161.128.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.162.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.163.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.167.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.168.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.176.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.179.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.180.128.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.181.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.182.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=61.189.0.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=113.0.0.0/13 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=113.8.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=113.56.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=113.58.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=113.59.0.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=113.194.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=113.200.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=113.204.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=114.240.0.0/12 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=115.46.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=115.48.0.0/12 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=115.85.192.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=116.2.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=116.69.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=116.70.0.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=116.95.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=116.112.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=116.116.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=117.8.0.0/13 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=118.72.0.0/13 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=118.80.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=118.212.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=119.4.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=119.36.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=119.39.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=119.48.0.0/13 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=119.62.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=119.108.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=119.112.0.0/13 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=119.162.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=119.164.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=119.176.0.0/12 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=119.248.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=120.0.0.0/12 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=120.80.0.0/13 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=121.16.0.0/13 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=121.24.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=121.28.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=121.30.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=121.31.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=122.96.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=122.136.0.0/13 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=122.156.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=122.192.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=123.4.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=123.8.0.0/13 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=123.99.128.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=123.112.0.0/12 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=123.128.0.0/13 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=123.138.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=123.144.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=123.148.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=123.152.0.0/13 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=123.188.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=123.232.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=124.64.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=124.66.0.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=124.67.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=124.88.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=124.89.0.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=124.89.128.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=124.90.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=124.92.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=124.128.0.0/13 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=124.160.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=124.161.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=124.162.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=124.163.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=124.164.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=125.32.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=125.33.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=125.34.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=125.35.0.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=125.35.128.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=125.36.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=125.40.0.0/13 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=125.211.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.38.143.0/24 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.96.0.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.96.64.0/21 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.96.72.0/21 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.96.80.0/20 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.97.128.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.97.192.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.97.224.0/21 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.97.232.0/21 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.97.240.0/20 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.98.0.0/21 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.98.8.0/21 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.99.0.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.99.64.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.99.96.0/21 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.99.104.0/21 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.99.112.0/20 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.99.128.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.99.160.0/21 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.99.168.0/21 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.99.176.0/20 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.99.192.0/21 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.99.200.0/21 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.99.208.0/20 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.99.224.0/21 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.99.232.0/21 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.99.240.0/20 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.102.128.0/21 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.102.136.0/21 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.102.144.0/20 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.102.224.0/21 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.102.232.0/21 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.102.240.0/20 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.106.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.107.0.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.108.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.110.0.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.110.64.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.110.192.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.111.128.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.127.194.0/23 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.130.224.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=203.93.8.0/24 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=203.93.64.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=203.93.192.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=203.135.160.0/20 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=210.13.0.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=210.13.64.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=210.13.128.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=210.14.160.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=210.14.192.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=210.15.32.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=210.15.96.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=210.15.128.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=210.21.0.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=210.22.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=210.51.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=210.52.128.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=210.53.0.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=210.53.128.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=210.56.192.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=210.74.96.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=210.74.128.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=210.82.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=211.144.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.7.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.8.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.10.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.11.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.12.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.21.128.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.24.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.26.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.27.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.28.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.56.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.60.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.67.128.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.68.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.104.0.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.104.128.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.104.160.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.104.192.0/21 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.104.200.0/21 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.104.208.0/20 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.104.224.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.105.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.106.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=219.154.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=219.156.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=219.158.0.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=219.158.128.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=219.159.0.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=220.248.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=220.252.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.0.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.2.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.3.0.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.3.128.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.4.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.5.0.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.5.128.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.6.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.7.0.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.7.32.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.7.64.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.7.96.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.7.128.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.8.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.10.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.11.0.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.11.128.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.11.192.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.11.224.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.12.0.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.12.128.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.13.0.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.13.64.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.13.96.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.13.128.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.14.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.192.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.194.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.195.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.196.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.198.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.199.0.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.199.32.0/20 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.199.48.0/20 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.199.64.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.199.128.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.199.192.0/20 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.199.224.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.200.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.204.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.206.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.207.0.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.207.64.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.207.128.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.208.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.212.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.213.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.214.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=221.216.0.0/13 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=222.128.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=222.132.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=222.136.0.0/13 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=222.160.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=222.162.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=222.163.0.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=222.163.32.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=222.163.64.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=222.163.128.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.192.0.0/13 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=210.21.128.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=210.52.64.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=58.154.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=123.49.128.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=125.222.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.102.160.0/19 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=202.112.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=210.40.0.0/13 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=210.52.0.0/18 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=210.72.0.0/17 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=211.64.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=211.100.0.0/16 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=211.156.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.200.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.240.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.244.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=218.246.0.0/15 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
add dst-address=219.232.0.0/14 gateway=网通网关 check-gateway=ping \ 
     scope=255 target-scope=10 comment="" disabled=no 
