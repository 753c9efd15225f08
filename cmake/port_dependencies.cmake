# Libraries that the default port library links (target lqrxport).

# ports

