# Libraries that liblqrx links, by the part of the library that needs them.
# Each appends to LQRX_LINK_LIBS.

# pictures

# text and fonts

