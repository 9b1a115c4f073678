function c = calls_of (ordinal)
  % The recorded calls of one ordinal, or all calls when none is given.
  c = cfsrecorder ('log');
  if (nargin > 0 && ! isempty (c))
    c = c([c.ordinal] == ordinal);
  end
end
